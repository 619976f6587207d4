// A message's hover bar, its touch action sheet and its menu.
import { memo, useEffect, useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { isDeveloperMode } from "../../core/developerMode";
import { usePermission } from "../../servers";
import { Modal } from "../../ui/dialogs";
import { EmojiText } from "../../ui/emoji";
import { AddReactionIcon, MoreIcon, PlusIcon, ReplyIcon, ThreadsIcon } from "../../ui/icons";
import { MenuItem, openContextMenu, openModal, type HostedModalProps } from "../../ui/overlays";
import { areEmbedsSuppressed } from "../body";
import { useIsSaved } from "../search/savedMessagesState";
import { usePinnedMark } from "../store/pinStore";
import type { Message } from "../store/types";
import { messageActionSlots } from "./actionSlots";
import type { ListContextValue } from "./listContext";
import { useListContext } from "./listContext";
import { mayCreateThread, messageMenuEntries, type MenuEntry, type MenuFacts } from "./messageMenu";
import { openThreadModal, react, runEntry } from "./messageMenuActions";
import "./SelectionBar";
import type { MessageGroupData } from "./types";
import "./messageActions.css";

export type MessageActionsProps = { message: Message; group: MessageGroupData };

export const HOVER_REACTIONS = ["❤️", "😂"] as const;
export const SHEET_REACTIONS = ["❤️", "😂", "😮", "😢", "😠", "👍"] as const;
export const LONG_PRESS_MS = 500;
const VIBRATE_MS = 50;

const touchOnly = () => typeof window.matchMedia === "function" && window.matchMedia("(hover: none)").matches;

type Rights = { canManageMessages: boolean; canManageChannels: boolean; canReact: boolean; canPin: boolean };

function useRights(ctx: ListContextValue): Rights {
  const c = ctx.conversation;
  const server = c.isDM ? null : c.serverId;
  const manageMessages = usePermission(server, "MANAGE_MESSAGES", c.channelId);
  const manageChannels = usePermission(server, "MANAGE_CHANNELS", c.channelId);
  const react = usePermission(server, "ADD_REACTIONS", c.channelId);
  const pin = usePermission(server, "PIN_MESSAGES", c.channelId);
  return { canManageMessages: manageMessages.can, canManageChannels: manageChannels.can, canReact: c.isDM || react.can || react.isLoading, canPin: pin.can };
}

function factsOf(message: Message, ctx: ListContextValue, rights: Rights): MenuFacts {
  const c = ctx.conversation;
  return {
    message,
    currentUserId: ctx.currentUserId,
    isDM: c.isDM,
    isTextChannel: !c.isDM && (c.channelType ?? "text") === "text",
    canManageMessages: !c.isDM && rights.canManageMessages,
    canManageChannels: !c.isDM && rights.canManageChannels,
    canPin: !c.isDM && rights.canPin,
    developerMode: isDeveloperMode(),
    threadsAvailable: messageActionSlots.canCreateThreads() && !!messageActionSlots.createThreadPost,
    forwardAvailable: !!messageActionSlots.openForwardDialog,
    reportAvailable: !!messageActionSlots.openReportDialog,
  };
}

/** Whether the message is pinned and saved, for the two toggling entries. */
type Marks = { pinned: boolean; saved: boolean };

function useMarks(message: Message, ctx: ListContextValue): Marks {
  const pinned = usePinnedMark(ctx.conversation.isDM ? null : ctx.conversation.channelId, message);
  return { pinned, saved: useIsSaved(message.id) };
}

function useEntryLabel(): (entry: MenuEntry, message: Message, marks: Marks) => string {
  const { t } = useLingui();
  return (entry, message, marks) => {
    switch (entry) {
      case "reply":
        return t`Reply`;
      case "copy-text":
        return t`Copy Message`;
      case "edit":
        return t`Edit Message`;
      case "create-thread":
        return t`Create Thread`;
      case "pin":
        return marks.pinned ? t`Unpin Message` : t`Pin Message`;
      case "save":
        return marks.saved ? t`Unsave Message` : t`Save Message`;
      case "copy-link":
        return t`Copy Message Link`;
      case "mark-unread":
        return t`Mark as Unread`;
      case "toggle-embeds":
        return areEmbedsSuppressed(message.id) ? t`Show Embeds` : t`Suppress Embeds`;
      case "forward":
        return t`Forward Message`;
      case "report":
        return t`Report Message`;
      case "select":
        return t`Select Messages`;
      case "delete":
        return t`Delete Message`;
      case "copy-id":
        return t`Copy Message ID`;
    }
  };
}

function MessageMenu({ message, ctx }: { message: Message; ctx: ListContextValue }) {
  const entryLabel = useEntryLabel();
  const rights = useRights(ctx);
  const marks = useMarks(message, ctx);
  return (
    <>
      {messageMenuEntries(factsOf(message, ctx, rights)).map((entry) => (
        <MenuItem key={entry} danger={entry === "delete"} onSelect={() => runEntry(entry, message, ctx)}>
          <span data-menu-entry={entry}>{entryLabel(entry, message, marks)}</span>
        </MenuItem>
      ))}
    </>
  );
}

/** Opens the message's menu at the pointer (right click) or under the "More" button. */
export function openMessageMenu(e: { clientX: number; clientY: number; preventDefault?: () => void; type?: string }, message: Message, ctx: ListContextValue): void {
  // On touch screens the long press that fires a context menu opens the sheet instead.
  if (e.type === "contextmenu" && touchOnly()) return void e.preventDefault?.();
  openContextMenu(e, () => <MessageMenu message={message} ctx={ctx} />);
}

/** The touch devices' sheet: six quick reactions, then the menu's actions. */
function MessageActionSheet({ isOpen, onClose, message, ctx }: HostedModalProps & { message: Message; ctx: ListContextValue }) {
  const { t } = useLingui();
  const entryLabel = useEntryLabel();
  const rights = useRights(ctx);
  const marks = useMarks(message, ctx);
  // The browser's back navigation closes the sheet rather than leaving the conversation.
  useEffect(() => {
    const marker = { messageSheet: message.id };
    history.pushState(marker, "");
    let closedByBack = false;
    const onPop = () => {
      closedByBack = true;
      onClose();
    };
    window.addEventListener("popstate", onPop);
    return () => {
      window.removeEventListener("popstate", onPop);
      if (!closedByBack && (history.state as { messageSheet?: string } | null)?.messageSheet === message.id) history.back();
    };
  }, [message.id, onClose]);
  const act = (fn: () => void) => {
    onClose();
    fn();
  };
  return (
    <Modal isOpen={isOpen} onClose={onClose} size="sm" fullScreenOnMobile={false} className="message-action-sheet" aria-label={t`Message actions`}>
      <div className="message-sheet-reactions">
        {SHEET_REACTIONS.map((emoji) => (
          <button key={emoji} type="button" className="message-sheet-reaction" onClick={() => act(() => react(message, ctx, emoji))}>
            <EmojiText text={emoji} />
          </button>
        ))}
        {messageActionSlots.openReactionPicker && (
          <button
            type="button"
            className="message-sheet-reaction"
            disabled={!rights.canReact}
            aria-label={t`Add Reaction`}
            onClick={() => act(() => messageActionSlots.openReactionPicker?.(message.id))}
          >
            <PlusIcon />
          </button>
        )}
      </div>
      <div className="message-sheet-actions">
        {messageMenuEntries(factsOf(message, ctx, rights)).map((entry) => (
          <button key={entry} type="button" className={`message-sheet-action${entry === "delete" ? " message-sheet-danger" : ""}`} onClick={() => act(() => runEntry(entry, message, ctx))}>
            {entryLabel(entry, message, marks)}
          </button>
        ))}
      </div>
    </Modal>
  );
}

function HoverBar({ message, ctx }: { message: Message; ctx: ListContextValue }) {
  const { t } = useLingui();
  const rights = useRights(ctx);
  const facts = factsOf(message, ctx, rights);
  const noReact = t`You don't have permission to add reactions`;
  return (
    <div className="message-hover-bar" role="toolbar" aria-label={t`Message actions`}>
      {HOVER_REACTIONS.map((emoji) => (
        <button key={emoji} type="button" className="message-hover-button" data-quick-reaction={emoji} onClick={() => react(message, ctx, emoji)}>
          <EmojiText text={emoji} />
        </button>
      ))}
      {messageActionSlots.openReactionPicker && (
        <button
          type="button"
          className="message-hover-button"
          disabled={!rights.canReact}
          aria-label={t`Add Reaction`}
          title={rights.canReact ? t`Add Reaction` : noReact}
          onClick={() => messageActionSlots.openReactionPicker?.(message.id)}
        >
          <AddReactionIcon />
        </button>
      )}
      <button type="button" className="message-hover-button" aria-label={t`Reply`} title={t`Reply`} onClick={() => ctx.handlers.handleReplyClick(message)}>
        <ReplyIcon />
      </button>
      {mayCreateThread(facts) && (
        <button type="button" className="message-hover-button" aria-label={t`Create Thread`} title={t`Create Thread`} onClick={() => openThreadModal(message, ctx)}>
          <ThreadsIcon />
        </button>
      )}
      <button
        type="button"
        className="message-hover-button"
        aria-label={t`More`}
        title={t`More`}
        onClick={(e) => {
          const r = e.currentTarget.getBoundingClientRect();
          openMessageMenu({ clientX: r.left, clientY: r.bottom }, message, ctx);
        }}
      >
        <MoreIcon />
      </button>
    </div>
  );
}

/** The bar of quick actions shown over a hovered row; on touch devices a long press opens the sheet. */
export const MessageHoverBar = memo(function MessageHoverBar({ message }: MessageActionsProps) {
  const ctx = useListContext();
  const anchor = useRef<HTMLSpanElement>(null);
  const [hovered, setHovered] = useState(false);
  const latest = useRef({ message, ctx });
  latest.current = { message, ctx };
  useEffect(() => {
    const row = anchor.current?.closest<HTMLElement>(".message-row");
    if (!row) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const cancel = () => {
      if (timer) clearTimeout(timer);
      timer = null;
    };
    const enter = () => !touchOnly() && setHovered(true);
    const leave = () => setHovered(false);
    const blur = (e: FocusEvent) => {
      if (!row.contains(e.relatedTarget as Node | null) && !row.matches(":hover")) setHovered(false);
    };
    const press = (e: TouchEvent) => {
      if (e.touches.length !== 1) return cancel();
      cancel();
      timer = setTimeout(() => {
        timer = null;
        navigator.vibrate?.(VIBRATE_MS);
        const { message: m, ctx: c } = latest.current;
        openModal(MessageActionSheet, { message: m, ctx: c });
      }, LONG_PRESS_MS);
    };
    row.addEventListener("mouseenter", enter);
    row.addEventListener("mouseleave", leave);
    row.addEventListener("focusin", enter);
    row.addEventListener("focusout", blur);
    row.addEventListener("touchstart", press, { passive: true });
    row.addEventListener("touchmove", cancel, { passive: true });
    row.addEventListener("touchend", cancel);
    row.addEventListener("touchcancel", cancel);
    return () => {
      cancel();
      row.removeEventListener("mouseenter", enter);
      row.removeEventListener("mouseleave", leave);
      row.removeEventListener("focusin", enter);
      row.removeEventListener("focusout", blur);
      row.removeEventListener("touchstart", press);
      row.removeEventListener("touchmove", cancel);
      row.removeEventListener("touchend", cancel);
      row.removeEventListener("touchcancel", cancel);
    };
  }, []);
  return (
    <>
      <span ref={anchor} className="message-actions-anchor" hidden />
      {hovered && <HoverBar message={message} ctx={ctx} />}
    </>
  );
});
