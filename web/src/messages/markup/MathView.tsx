// Maths: the source shows muted until the typesetter has loaded and drawn the formula; a
// formula it cannot draw at all shows as code, one over its budget as written.
import { useEffect, useState } from "react";
import { typesetter } from "./heavy";
import type { MathResult } from "./typesetter";

export function MathView({ expr, display }: { expr: string; display: boolean }) {
  const tex = typesetter.useModule(true);
  const [got, setGot] = useState<{ expr: string; display: boolean; result: MathResult } | null>(null);
  const known = tex?.peek(expr, display) ?? (got && got.expr === expr && got.display === display ? got.result : undefined);
  useEffect(() => {
    if (!tex || known) return;
    let live = true;
    tex.typeset(expr, display).then((result) => live && setGot({ expr, display, result }));
    return () => {
      live = false;
    };
  }, [tex, known, expr, display]);
  const source = display ? `$$${expr}$$` : `$${expr}$`;
  const Tag = display ? "div" : "span";
  if (!known) return <Tag className={`markup-math-loading${display ? " markup-math--display" : ""}`}>{source}</Tag>;
  if (known.kind === "error") return <code className="markup-code">{source}</code>;
  if (known.kind === "over") return <Tag className={`markup-math-source${display ? " markup-math--display" : ""}`}>{source}</Tag>;
  return <Tag className={`markup-math${display ? " markup-math--display" : ""}`} dangerouslySetInnerHTML={{ __html: known.html }} />;
}
