// The floating expression picker above a composer: emoji, GIFs and stickers.
import { useEffect, useRef } from "react";
import { useLingui } from "@lingui/react/macro";
import { EmojiPanel } from "./EmojiPanel";
import { close, setTab, useExpressionPicker } from "./expressionPicker";
import { GifTab } from "./GifTab";
import { StickerTab } from "./StickerTab";
import type { EmojiPick, PickerTab, StickerRecord } from "./types";
import "./expressionPicker.css";

export type ExpressionPickerProps = {
  /** The conversation of the composer this picker belongs to. */
  channelId: string | null;
  serverId: string | null;
  otherServerIds?: readonly string[];
  onEmoji: (pick: EmojiPick) => void;
  onGif: (url: string, id: string) => void;
  onSticker: (sticker: StickerRecord) => void;
};

/** Presses here never close the picker: the composer's own buttons toggle it. */
export const EXPRESSION_BUTTON_ATTR = "data-expression-button";

function keepsOpen(target: EventTarget | null): boolean {
  return target instanceof Element && !!target.closest(`[${EXPRESSION_BUTTON_ATTR}], [role="dialog"], [role="alertdialog"]`);
}

export function ExpressionPicker({ channelId, serverId, otherServerIds, onEmoji, onGif, onSticker }: ExpressionPickerProps) {
  const { t } = useLingui();
  const state = useExpressionPicker();
  const shown = state.isOpen && !!channelId && state.channelId === channelId;
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!shown) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        close();
      }
    };
    const onPress = (e: PointerEvent) => {
      if (root.current?.contains(e.target as Node) || keepsOpen(e.target)) return;
      close();
    };
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("pointerdown", onPress, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("pointerdown", onPress, true);
    };
  }, [shown]);

  if (!shown) return null;
  const tabs: { tab: PickerTab; label: string }[] = [
    { tab: "emoji", label: t`Emoji` },
    { tab: "gif", label: t`GIFs` },
    { tab: "sticker", label: t`Stickers` },
  ];
  return (
    <div ref={root} className="expression-picker" role="dialog" aria-label={t`Emoji`} data-expression-picker="">
      <div className="expression-picker__tabs" role="tablist">
        {tabs.map(({ tab, label }) => (
          <button key={tab} type="button" role="tab" aria-selected={state.activeTab === tab} className={`expression-picker__tab${state.activeTab === tab ? " expression-picker__tab--active" : ""}`} onClick={() => setTab(tab)}>
            {label}
          </button>
        ))}
        <button type="button" className="expression-picker__close" onClick={close}>
          {t`Close`}
        </button>
      </div>
      <div className="expression-picker__content">
        {state.activeTab === "emoji" ? (
          <EmojiPanel serverId={serverId} onPick={onEmoji} />
        ) : state.activeTab === "gif" ? (
          <GifTab
            onPick={(url, id) => {
              close();
              onGif(url, id);
            }}
          />
        ) : (
          <StickerTab
            serverId={serverId}
            otherServerIds={otherServerIds}
            onPick={(sticker) => {
              close();
              onSticker(sticker);
            }}
          />
        )}
      </div>
    </div>
  );
}
