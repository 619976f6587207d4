// The inline rules over a plain string (no Markdown): pieces of text and rule elements.
import type { ReactNode } from "react";
import type { RenderContext } from "./context";
import { ALL_INLINE_RULES, scanInline, type InlineRule } from "./rules";
import { renderMatch } from "./walk";

export { ALL_INLINE_RULES };

export function parseInline(text: string, rules: readonly InlineRule[], context: RenderContext, keyPrefix = "i", depth = 0): ReactNode[] {
  return scanInline(text, rules, depth).map((piece, i) => {
    if (typeof piece === "string") return piece;
    const key = `${keyPrefix}.${i}`;
    const inside = piece.rule === "spoiler" ? parseInline(piece.inner, rules, context, key, depth + 1) : undefined;
    return renderMatch(piece, key, context, inside);
  });
}
