// A fenced code block: language header, copy button, highlighting for short texts.
import { useEffect, useMemo, useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { createLogger } from "../../core/logger";
import { highlighter } from "./heavy";
import { HIGHLIGHT_MAX_CHARS, languageOf } from "./languages";

const log = /* @__PURE__ */ createLogger("Markup");
export const COPIED_MS = 2000;

export function CodeBlock({ code, lang }: { code: string; lang: string }) {
  const { t } = useLingui();
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const wanted = code.length <= HIGHLIGHT_MAX_CHARS && languageOf(lang) !== null;
  const hl = highlighter.useModule(wanted);
  const html = useMemo(() => {
    if (!hl) return null;
    try {
      return hl.highlight(code, lang);
    } catch (e) {
      log.error("Highlighting failed:", e);
      return null;
    }
  }, [hl, code, lang]);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(code);
      setCopied(true);
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), COPIED_MS);
    } catch (e) {
      log.error("Copying code failed:", e);
    }
  };
  return (
    <div className="markup-codeblock">
      <div className="markup-codeblock-header">
        <span className="markup-codeblock-lang">{lang || "plaintext"}</span>
        <button type="button" className="markup-codeblock-copy" onClick={() => void copy()}>
          {copied ? t`Copied` : t`Copy`}
        </button>
      </div>
      <pre className="markup-codeblock-body">
        {html !== null ? <code className="hljs" dangerouslySetInnerHTML={{ __html: html }} /> : <code>{code}</code>}
      </pre>
    </div>
  );
}
