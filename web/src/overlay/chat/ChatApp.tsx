// The chat overlay page: draws what the main window's feed pushes and sends the user's
// actions back as events; it keeps no data of its own.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type RefObject } from "react";
import { useLingui } from "@lingui/react/macro";
import { emit, isDesktopHost, listen, type HostEvent } from "../../host";
import { chatOverlayHide } from "../../host/commands";
import { EmojiInk, EmojiText } from "../../ui/emoji";
import { initials } from "../../ui/nameHue";
import { startDragging } from "../overlayWindow";
import {
  CHATOV,
  GROUP_WINDOW_MS,
  MAX_LIST_DMS,
  conversationKey,
  type ChatTarget,
  type ListEntry,
  type ListPayload,
  type ServerEntry,
  type ThreadMessage,
  type ThreadPayload,
} from "./protocol";
import "./chat.css";

const FOCUS_DELAY_MS = 30;
const STICK_PX = 40;

type Tab = "dms" | "servers";

const hide = () => void chatOverlayHide().catch(() => {});
const send = (name: string, payload?: unknown) => void emit(name, payload).catch(() => {});

function readList(payload: unknown): ListPayload | null {
  if (typeof payload !== "object" || payload === null) return null;
  const p = payload as Partial<ListPayload>;
  return { dms: Array.isArray(p.dms) ? p.dms : [], servers: Array.isArray(p.servers) ? p.servers : [] };
}

export function badgeText(n: number): string {
  return n > 99 ? "99+" : String(n);
}

/** Whether a message continues the previous one's group: same author, under 5 minutes later. */
export function continuesGroup(prev: ThreadMessage | undefined, msg: ThreadMessage): boolean {
  if (!prev || prev.authorName !== msg.authorName) return false;
  const gap = Date.parse(msg.createdAt) - Date.parse(prev.createdAt);
  return gap >= 0 && gap < GROUP_WINDOW_MS;
}

function timeText(createdAt: string): string {
  const d = new Date(createdAt);
  if (!createdAt || Number.isNaN(d.getTime())) return "";
  return d.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" });
}

export function ChatApp() {
  const { t } = useLingui();
  const [ready, setReady] = useState(false);
  const [list, setList] = useState<ListPayload | null>(null);
  const [target, setTarget] = useState<ChatTarget | null>(null);
  const [thread, setThread] = useState<ThreadPayload | null>(null);
  // Kept here so the list looks the same on the way back from a conversation.
  const [tab, setTab] = useState<Tab>("dms");
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const targetRef = useRef<ChatTarget | null>(null);
  const composerRef = useRef<HTMLTextAreaElement | null>(null);
  // Set by opening a conversation: its composer takes the focus once it is drawn, which may be
  // after the short delay when the thread arrives later.
  const focusPending = useRef(false);

  const focusComposerSoon = useCallback(() => {
    setTimeout(() => {
      if (!composerRef.current) return;
      focusPending.current = false;
      composerRef.current.focus();
    }, FOCUS_DELAY_MS);
  }, []);

  const threadKey = thread?.key;
  useEffect(() => {
    if (threadKey === undefined || !focusPending.current || !composerRef.current) return;
    focusPending.current = false;
    composerRef.current.focus();
  }, [threadKey]);

  useEffect(() => {
    if (!isDesktopHost()) return;
    let disposed = false;
    const stops: Array<() => void> = [];
    const handlers: Array<[string, (e: HostEvent<unknown>) => void]> = [
      [
        CHATOV.list,
        ({ payload }) => {
          const next = readList(payload);
          if (next) setList(next);
        },
      ],
      [
        CHATOV.thread,
        ({ payload }) => {
          const open = targetRef.current;
          const p = payload as ThreadPayload | null;
          // A push for a conversation that is no longer open is stale.
          if (!open || !p || typeof p !== "object" || p.key !== conversationKey(open)) return;
          setThread({ ...p, messages: Array.isArray(p.messages) ? p.messages : [] });
        },
      ],
      [CHATOV.shown, () => focusComposerSoon()],
    ];
    (async () => {
      for (const [name, fn] of handlers) {
        const stop = await listen(name, fn);
        if (disposed) return stop();
        stops.push(stop);
      }
      setReady(true);
      await emit(CHATOV.hello);
    })().catch(() => {});
    return () => {
      disposed = true;
      for (const stop of stops) stop();
    };
  }, [focusComposerSoon]);

  const openTarget = useCallback(
    (next: ChatTarget) => {
      targetRef.current = next;
      setTarget(next);
      setThread(null);
      send(CHATOV.open, { target: next });
      focusPending.current = true;
      focusComposerSoon();
    },
    [focusComposerSoon],
  );

  const back = useCallback(() => {
    targetRef.current = null;
    focusPending.current = false;
    setTarget(null);
    setThread(null);
    send(CHATOV.close);
  }, []);

  useEffect(() => {
    if (!ready) return;
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        hide();
      } else if (e.key === "ArrowLeft" && e.altKey && targetRef.current) {
        e.preventDefault();
        back();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [ready, back]);

  if (!ready) return null;

  const onHeaderDown = (e: MouseEvent<HTMLElement>) => {
    if (e.button !== 0 || (e.target as Element).closest("button")) return;
    e.preventDefault();
    startDragging().catch(() => {});
  };

  const closeLabel = t`Close`;
  const closeTip = t`Close (Esc)`;
  return (
    <div className="chatov-panel">
      <header className="chatov-header" data-drag-region onMouseDown={onHeaderDown}>
        {target ? (
          <>
            <button type="button" className="chatov-icon-button" aria-label={t`Back`} title={t`Back (Alt+←)`} onClick={back}>
              <svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
                <path d="M15 18l-6-6 6-6" />
              </svg>
            </button>
            <div className="chatov-titles">
              <div className="chatov-title">{thread?.title ?? ""}</div>
              {thread?.sub ? <div className="chatov-sub">{thread.sub}</div> : null}
            </div>
            <button type="button" className="chatov-text-button" onClick={() => send(CHATOV.jump, { target })}>
              {t`Open in Corvel`}
            </button>
          </>
        ) : (
          <div className="chatov-titles">
            <div className="chatov-title">{t`Chat`}</div>
          </div>
        )}
        <button type="button" className="chatov-icon-button" aria-label={closeLabel} title={closeTip} onClick={hide}>
          <svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
            <path d="M18 6L6 18M6 6l12 12" />
          </svg>
        </button>
      </header>
      {target ? (
        thread ? (
          <ThreadView key={thread.key} target={target} thread={thread} composerRef={composerRef} />
        ) : (
          <div className="chatov-note">{t`Loading…`}</div>
        )
      ) : (
        <ConversationList list={list} tab={tab} onTab={setTab} expanded={expanded} onExpanded={setExpanded} onOpen={openTarget} />
      )}
    </div>
  );
}

function Badge({ n }: { n: number }) {
  if (!(n > 0)) return null;
  return <span className="chatov-badge">{badgeText(n)}</span>;
}

function Avatar({ url, name, size }: { url: string | null | undefined; name: string; size: number }) {
  const style = { width: size, height: size, borderRadius: size * 0.28 };
  if (typeof url === "string" && url) return <img className="chatov-avatar" src={url} alt="" draggable={false} style={style} />;
  return (
    <span className="chatov-avatar chatov-avatar-text" style={style} aria-hidden="true">
      {initials(name)}
    </span>
  );
}

function ConversationList({
  list,
  tab,
  onTab: setTab,
  expanded,
  onExpanded: setExpanded,
  onOpen,
}: {
  list: ListPayload | null;
  tab: Tab;
  onTab: (t: Tab) => void;
  expanded: ReadonlySet<string>;
  onExpanded: (s: ReadonlySet<string>) => void;
  onOpen: (t: ChatTarget) => void;
}) {
  const { t } = useLingui();
  const dms = (list?.dms ?? []).slice(0, MAX_LIST_DMS);
  const servers = list?.servers ?? [];
  const unreadDms = dms.filter((d) => d.unread > 0).length;
  const serverMentions = servers.reduce((sum, s) => sum + (s.mentions > 0 ? s.mentions : 0), 0);

  const toggle = (id: string) => {
    const next = new Set(expanded);
    if (next.has(id)) next.delete(id);
    else {
      next.add(id);
      send(CHATOV.expand, { serverId: id });
    }
    setExpanded(next);
  };

  return (
    <div className="chatov-body">
      <div className="chatov-tabs" role="tablist" aria-label={t`Conversations`}>
        <button type="button" role="tab" aria-selected={tab === "dms"} className="chatov-tab" onClick={() => setTab("dms")}>
          {t`Direct messages`}
          <Badge n={unreadDms} />
        </button>
        <button type="button" role="tab" aria-selected={tab === "servers"} className="chatov-tab" onClick={() => setTab("servers")}>
          {t`Servers`}
          <Badge n={serverMentions} />
        </button>
      </div>
      <div className="chatov-list" role="tabpanel">
        {tab === "dms" ? (
          dms.length === 0 ? (
            <div className="chatov-note">{t`No conversations yet.`}</div>
          ) : (
            dms.map((d, i) => <DmRow key={d.target?.kind === "dm" ? d.target.userId : `#${i}`} entry={d} onOpen={onOpen} />)
          )
        ) : servers.length === 0 ? (
          <div className="chatov-note">{t`You're not in any servers yet.`}</div>
        ) : (
          servers.map((s) => <ServerRow key={s.id} server={s} open={expanded.has(s.id)} onToggle={() => toggle(s.id)} onOpen={onOpen} />)
        )}
      </div>
      <div className="chatov-hint">
        {t`Shift + `}
        <kbd>`</kbd>
        {t` shows and hides this over your game.`}
      </div>
    </div>
  );
}

function DmRow({ entry, onOpen }: { entry: ListEntry; onOpen: (t: ChatTarget) => void }) {
  const unread = entry.unread > 0;
  return (
    <button type="button" className="chatov-row" data-unread={unread || undefined} onClick={() => onOpen(entry.target)}>
      <Avatar url={entry.avatarUrl} name={entry.name ?? ""} size={32} />
      <span className="chatov-row-text">
        <span className="chatov-row-name">
          <EmojiText text={entry.name ?? ""} />
        </span>
        {entry.sub ? (
          <span className="chatov-row-sub">
            <EmojiText text={entry.sub} />
          </span>
        ) : null}
      </span>
      <Badge n={entry.mentions > 0 ? entry.mentions : entry.unread} />
    </button>
  );
}

function ServerRow({
  server,
  open,
  onToggle,
  onOpen,
}: {
  server: ServerEntry;
  open: boolean;
  onToggle: () => void;
  onOpen: (t: ChatTarget) => void;
}) {
  const { t } = useLingui();
  const channels = Array.isArray(server.channels) ? server.channels : undefined;
  return (
    <div className="chatov-server">
      <button type="button" className="chatov-row" aria-expanded={open} data-unread={server.unread > 0 || undefined} onClick={onToggle}>
        <Avatar url={server.iconUrl} name={server.name ?? ""} size={32} />
        <span className="chatov-row-text">
          <span className="chatov-row-name"><EmojiText text={server.name} /></span>
        </span>
        <Badge n={server.mentions} />
        <svg className="chatov-chevron" width="14" height="14" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
          <path d="M6 9l6 6 6-6" />
        </svg>
      </button>
      {open ? (
        <div className="chatov-channels">
          {channels === undefined ? (
            <div className="chatov-note">{t`Loading channels…`}</div>
          ) : channels.length === 0 ? (
            <div className="chatov-note">{t`No text channels.`}</div>
          ) : (
            channels.map((c, i) => (
              <button
                key={c.target?.kind === "channel" ? c.target.channelId : `#${i}`}
                type="button"
                className="chatov-row chatov-channel"
                data-unread={c.unread > 0 || undefined}
                onClick={() => onOpen(c.target)}
              >
                <span className="chatov-hash" aria-hidden="true">
                  #
                </span>
                <span className="chatov-row-name"><EmojiText text={c.name} /></span>
                <Badge n={c.mentions} />
              </button>
            ))
          )}
        </div>
      ) : null}
    </div>
  );
}

function ThreadView({
  target,
  thread,
  composerRef,
}: {
  target: ChatTarget;
  thread: ThreadPayload;
  composerRef: RefObject<HTMLTextAreaElement | null>;
}) {
  const { t } = useLingui();
  const [draft, setDraft] = useState("");
  const listRef = useRef<HTMLDivElement | null>(null);
  const stick = useRef(true);
  const { messages } = thread;

  useLayoutEffect(() => {
    const el = listRef.current;
    if (el && stick.current) el.scrollTop = el.scrollHeight;
  }, [messages]);

  const onScroll = () => {
    const el = listRef.current;
    if (el) stick.current = el.scrollHeight - el.scrollTop - el.clientHeight <= STICK_PX;
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key !== "Enter" || e.shiftKey || e.nativeEvent.isComposing) return;
    e.preventDefault();
    const content = draft.trim();
    if (!content || !thread.canSend) return;
    send(CHATOV.send, { target, content });
    setDraft("");
    stick.current = true;
  };

  const label = t`Message ${thread.title}`;
  return (
    <div className="chatov-body">
      <div className="chatov-messages" ref={listRef} onScroll={onScroll}>
        {messages.length === 0 ? (
          <div className="chatov-note">{thread.loading ? t`Loading…` : t`No messages yet. Say hi.`}</div>
        ) : (
          messages.map((m, i) => <MessageItem key={m.id ?? `#${i}`} msg={m} grouped={continuesGroup(messages[i - 1], m)} />)
        )}
      </div>
      <div className="chatov-composer">
        <textarea
          ref={composerRef}
          rows={1}
          value={draft}
          placeholder={label}
          aria-label={label}
          disabled={!thread.canSend}
          onChange={(e) => setDraft(e.target.value)}
          onKeyDown={onKeyDown}
        />
        <EmojiInk text={draft} field={composerRef} />
      </div>
    </div>
  );
}

function MessageItem({ msg, grouped }: { msg: ThreadMessage; grouped: boolean }) {
  const { t } = useLingui();
  const segments = Array.isArray(msg.segments) ? msg.segments : [];
  const classes = ["chatov-message", grouped && "grouped", msg.status === "sending" && "sending", msg.status === "failed" && "failed"]
    .filter(Boolean)
    .join(" ");
  return (
    <div className={classes} data-status={msg.status}>
      {grouped ? (
        <span className="chatov-gutter" />
      ) : (
        <Avatar url={msg.avatarUrl} name={msg.authorName ?? ""} size={28} />
      )}
      <div className="chatov-message-main">
        {grouped ? null : (
          <div className="chatov-message-head">
            <span className="chatov-author">
              <EmojiText text={msg.authorName ?? ""} />
            </span>
            <span className="chatov-time">{timeText(msg.createdAt)}</span>
          </div>
        )}
        <div className="chatov-text">
          {segments.map((s, i) =>
            s.t === "emoji" ? (
              <img key={i} className="chatov-emoji" src={s.url} alt={`:${s.v}:`} title={`:${s.v}:`} width={20} height={20} draggable={false} />
            ) : s.t === "mention" ? (
              <span key={i} className="chatov-mention">
                {s.v}
              </span>
            ) : (
              <span key={i}>
                <EmojiText text={s.v} />
              </span>
            ),
          )}
          {msg.extra ? <em className="chatov-extra">{segments.length > 0 ? ` · ${msg.extra}` : msg.extra}</em> : null}
          {msg.status === "failed" ? <span className="chatov-failed">{t`Not sent`}</span> : null}
        </div>
      </div>
    </div>
  );
}
