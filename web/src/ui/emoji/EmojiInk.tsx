// Emoji in a text field as the picker's pictures. The field keeps the characters and lays them
// out in a font that gives each emoji one fixed, inkless advance (class `emoji-field`); this
// layer sits over the field, repeats its text with the same box, font and wrapping, invisible
// except for each emoji's picture, and follows the field's scrolling.
import { useLayoutEffect, useRef, type RefObject } from "react";
import { spriteLook } from "./EmojiText";
import { emojiRuns } from "./emojiRuns";
import "./emoji.css";

// What places the field's text: the layer takes the same values.
const COPIED = ["paddingTop", "paddingRight", "paddingBottom", "paddingLeft", "borderTopWidth", "borderRightWidth", "borderBottomWidth", "borderLeftWidth", "fontFamily", "fontSize", "fontWeight", "fontStyle", "lineHeight", "letterSpacing", "wordSpacing", "textIndent", "textAlign"] as const;

export function EmojiInk({ text, field }: { text: string; field: RefObject<HTMLTextAreaElement | HTMLInputElement | null> }) {
  const ink = useRef<HTMLDivElement>(null);
  const runs = emojiRuns(text);
  const drawn = runs.some((r) => typeof r !== "string");

  useLayoutEffect(() => {
    const box = field.current;
    const layer = ink.current;
    if (!box || !layer) return;
    const look = getComputedStyle(box);
    for (const k of COPIED) layer.style[k] = look[k];
    const follow = () => {
      layer.style.left = `${box.offsetLeft}px`;
      layer.style.top = `${box.offsetTop}px`;
      layer.style.width = `${box.offsetWidth}px`;
      layer.style.height = `${box.offsetHeight}px`;
      // A scroll bar narrows the field's text, so the layer leaves the same room.
      const bar = box.offsetWidth - box.clientWidth - parseFloat(look.borderLeftWidth) - parseFloat(look.borderRightWidth);
      layer.style.paddingRight = `${parseFloat(look.paddingRight) + Math.max(0, bar)}px`;
      layer.scrollTop = box.scrollTop;
      layer.scrollLeft = box.scrollLeft;
    };
    follow();
    const events = ["scroll", "input", "keyup", "pointerup"];
    for (const e of events) box.addEventListener(e, follow);
    const sized = new ResizeObserver(follow);
    sized.observe(box);
    return () => {
      for (const e of events) box.removeEventListener(e, follow);
      sized.disconnect();
    };
  });

  if (!drawn) return null;
  const line = field.current instanceof HTMLInputElement;
  return (
    <div ref={ink} className={line ? "emoji-ink emoji-ink--line" : "emoji-ink"} aria-hidden="true">
      {runs.map((r, i) =>
        typeof r === "string" ? (
          r
        ) : (
          <span key={i} className="emoji-ink-emoji" data-emoji={r.key}>
            {r.text}
            <span {...spriteLook(r)} />
          </span>
        ),
      )}
      {/* A last empty line still takes its height, as in the field. */}
      {text.endsWith("\n") ? " " : null}
    </div>
  );
}
