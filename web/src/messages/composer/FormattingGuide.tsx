// The "Formatting" dialog: every markup the messages understand, drawn, and inserted on a click.
import { useMemo, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { APP_URL } from "../../core/config";
import { Modal } from "../../ui/dialogs";
import { MarkdownRenderer } from "../markup";
import { guideSections, type GuideRow } from "./guideRows";

export type { GuideRow };

export type FormattingGuideProps = { isOpen: boolean; onClose: () => void; onInsert: (row: GuideRow) => void };

export function FormattingGuide({ isOpen, onClose, onInsert }: FormattingGuideProps) {
  const { t } = useLingui();
  const [openedAt] = useState(() => Date.now());
  // The rows read the active language; `t` changes with it.
  const sections = useMemo(() => guideSections(openedAt, APP_URL), [t, openedAt]);
  return (
    <Modal isOpen={isOpen} onClose={onClose} title={t`Formatting`} subtitle={t`Click any row to add it to your message.`} size="lg">
      <div className="formatting-guide">
        {sections.map((s) => (
          <section key={s.title} className="formatting-guide__section">
            <h3>{s.title}</h3>
            {s.rows.map((row) => (
              <button key={row.markup} type="button" className="formatting-guide__row" onClick={() => onInsert(row)}>
                <code className="formatting-guide__markup">{row.markup}</code>
                <span className="formatting-guide__result">
                  <MarkdownRenderer content={row.markup} surface="message" />
                </span>
              </button>
            ))}
          </section>
        ))}
      </div>
    </Modal>
  );
}
