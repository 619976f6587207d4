// The emoji panel alone, near a message, to react with. Custom emoji always go out as tokens.
import { useEffect, useRef } from "react";
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { EmojiPanel } from "./EmojiPanel";
import "./expressionPicker.css";

type ReactionTarget = { messageId: string; conversationKey: string | null; x: number; y: number };

export const reactionPicker = createStore<{ target: ReactionTarget | null }>()(() => ({ target: null }));

const WIDTH = 440;
const HEIGHT = 460;
const MARGIN = 8;

/** Opens the picker beside the message's row (the list marks rows and conversations). */
export function openReactionPicker(messageId: string): void {
  const row = document.querySelector<HTMLElement>(`[data-message-id="${CSS.escape(messageId)}"]`);
  const list = row?.closest<HTMLElement>("[data-conversation]") ?? null;
  const r = row?.getBoundingClientRect();
  const x = r ? Math.max(MARGIN, Math.min(r.right - WIDTH - MARGIN, window.innerWidth - WIDTH - MARGIN)) : MARGIN;
  const below = r ? r.top + 24 : MARGIN;
  const y = Math.max(MARGIN, Math.min(below, window.innerHeight - HEIGHT - MARGIN));
  reactionPicker.setState({ target: { messageId, conversationKey: list?.dataset.conversation ?? null, x, y } });
}

export function closeReactionPicker(): void {
  reactionPicker.setState({ target: null });
}

export type ReactionPickerHostProps = {
  conversationKey: string;
  serverId: string | null;
  onReact: (messageId: string, emoji: string) => void;
};

/** Mounted by each message list; shows the picker opened for one of its messages. */
export function ReactionPickerHost({ conversationKey, serverId, onReact }: ReactionPickerHostProps) {
  const target = useStore(reactionPicker, (s) => s.target);
  const root = useRef<HTMLDivElement>(null);
  const mine = !!target && (target.conversationKey === null || target.conversationKey === conversationKey);

  useEffect(() => {
    if (!mine) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") closeReactionPicker();
    };
    const onPress = (e: PointerEvent) => {
      if (!root.current?.contains(e.target as Node)) closeReactionPicker();
    };
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("pointerdown", onPress, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("pointerdown", onPress, true);
    };
  }, [mine]);

  if (!mine || !target) return null;
  return (
    <div ref={root} className="reaction-picker" style={{ left: target.x, top: target.y }} data-reaction-picker="">
      <EmojiPanel
        serverId={serverId}
        tokens
        onPick={(pick) => {
          closeReactionPicker();
          onReact(target.messageId, pick.emoji);
        }}
      />
    </div>
  );
}
