// The "Formatting" dialog: every markup the messages understand, drawn, and inserted on a click.
import { useMemo, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { APP_URL } from "../../core/config";
import { Modal } from "../../ui/dialogs";
import { MarkdownRenderer } from "../markup";

export type GuideRow = { markup: string; block: boolean };
export type GuideSection = { title: string; rows: GuideRow[] };

type T = ReturnType<typeof useLingui>["t"];

/** The guide's sections; the Extras' times are one hour after `openedAt` (ms). */
export function guideSections(t: T, openedAt: number, appUrl: string): GuideSection[] {
  const inline = (markup: string): GuideRow => ({ markup, block: false });
  const block = (markup: string): GuideRow => ({ markup, block: true });
  const unix = Math.floor(openedAt / 1000) + 3600;
  const tick = "`";
  return [
    {
      title: t`Text`,
      rows: [
        inline(`**${t`bold`}**`),
        inline(`*${t`italic`}*`),
        inline(`__${t`underline`}__`),
        inline(`~~${t`strikethrough`}~~`),
        inline(`||${t`spoiler`}||`),
        inline(`${tick}${t`code`}${tick}`),
        inline(`[${t`link text`}](${appUrl})`),
      ],
    },
    {
      title: t`Posts`,
      rows: [
        block(`# ${t`Big title`}`),
        block(`## ${t`Section`}`),
        block(`-# ${t`Small grey text`}`),
        block(`- ${t`List item`}`),
        block(`1. ${t`Numbered item`}`),
        block(`- [ ] ${t`To do`}\n- [x] ${t`Done`}`),
        block(`> ${t`Quote`}`),
        block(`> [!NOTE]\n> ${t`Something to know`}`),
        block(`> [!TIP]\n> ${t`A helpful hint`}`),
        block(`> [!WARNING]\n> ${t`Be careful`}`),
        block(`| ${t`Day`} | ${t`Time`} |\n| --- | --- |\n| ${t`Sat`} | 20:00 |`),
        block('```js\nconst hi = "there";\n```'),
        block("---"),
      ],
    },
    {
      title: t`Extras`,
      rows: [inline(`<t:${unix}:R>`), inline(`<t:${unix}:F>`), inline(":tada:"), inline("$e^{i\\pi} + 1 = 0$")],
    },
  ];
}

export type FormattingGuideProps = { isOpen: boolean; onClose: () => void; onInsert: (row: GuideRow) => void };

export function FormattingGuide({ isOpen, onClose, onInsert }: FormattingGuideProps) {
  const { t } = useLingui();
  const [openedAt] = useState(() => Date.now());
  const sections = useMemo(() => guideSections(t, openedAt, APP_URL), [t, openedAt]);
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
