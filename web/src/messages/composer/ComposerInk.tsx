// The composer's emoji as the picker's pictures. The text field keeps the characters and lays
// them out in a font that gives each emoji one fixed, inkless advance; this layer repeats the
// text with the same font and wrapping over the field, invisible except for each emoji's
// picture, and follows the field's scrolling.
import { useLayoutEffect, useRef, type RefObject } from "react";
import { emojiRuns, spriteLook } from "../../ui/emoji";

export function ComposerInk({ text, field }: { text: string; field: RefObject<HTMLTextAreaElement | null> }) {
  const ink = useRef<HTMLDivElement>(null);
  const runs = emojiRuns(text);
  const drawn = runs.some((r) => typeof r !== "string");

  useLayoutEffect(() => {
    const box = field.current;
    const layer = ink.current;
    if (!box || !layer) return;
    const follow = () => {
      // A scroll bar narrows the field's text, so the layer leaves the same room.
      layer.style.paddingRight = `${box.offsetWidth - box.clientWidth}px`;
      layer.scrollTop = box.scrollTop;
    };
    follow();
    box.addEventListener("scroll", follow);
    const sized = new ResizeObserver(follow);
    sized.observe(box);
    return () => {
      box.removeEventListener("scroll", follow);
      sized.disconnect();
    };
  });

  if (!drawn) return null;
  return (
    <div ref={ink} className="chat-input__ink" aria-hidden="true">
      {runs.map((r, i) =>
        typeof r === "string" ? (
          r
        ) : (
          <span key={i} className="chat-input__ink-emoji" data-emoji={r.key}>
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
