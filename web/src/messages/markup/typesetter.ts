// The maths typesetter, loaded with the first formula. Its input is other people's text:
// no commands that fetch or link, and bounded sizes and macro expansion.
import katex from "katex";
import "katex/dist/katex.min.css";
import DOMPurify from "dompurify";

export const KATEX_OPTIONS = { throwOnError: false, strict: false, trust: false, maxSize: 10, maxExpand: 256 } as const;

/** Sanitised markup of `expr`; throws when the typesetter cannot draw it at all. */
export function typeset(expr: string, display: boolean): string {
  const html = katex.renderToString(expr, { ...KATEX_OPTIONS, displayMode: display });
  return DOMPurify.sanitize(html);
}
