// Maths: the source shows muted until the typesetter has loaded; if it cannot draw the
// formula at all, the source shows as code.
import { useMemo } from "react";
import { typesetter } from "./heavy";

export function MathView({ expr, display }: { expr: string; display: boolean }) {
  const tex = typesetter.useModule(true);
  const html = useMemo(() => {
    if (!tex) return undefined;
    try {
      return tex.typeset(expr, display);
    } catch {
      return null;
    }
  }, [tex, expr, display]);
  const source = display ? `$$${expr}$$` : `$${expr}$`;
  const Tag = display ? "div" : "span";
  if (html === undefined) return <Tag className={`markup-math-loading${display ? " markup-math--display" : ""}`}>{source}</Tag>;
  if (html === null) return <code className="markup-code">{source}</code>;
  return <Tag className={`markup-math${display ? " markup-math--display" : ""}`} dangerouslySetInnerHTML={{ __html: html }} />;
}
