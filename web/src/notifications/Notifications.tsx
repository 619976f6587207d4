// The inbox page: the last 7 days of mentions, replies and friend requests in runs of the
// same age, newest first; older pages load as the list is scrolled down.
import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { useNavigate } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { initials, nameHue } from "../ui/nameHue";
import { pictureUrl } from "../social";
import { fetchInbox, inboxState, markAllInboxRead, markInboxEntryRead, onInboxPageClosed, onInboxPageOpened, removeInboxEntry, useInbox, type InboxEntry } from "./inboxState";
import { ageBucket, entryRoute, timeLabel, type AgeBucket } from "./inboxModel";
import "./notifications.css";

/** How near the end of the list the next page is asked for. */
const SENTINEL_MARGIN_PX = 600;

function SenderPicture({ entry }: { entry: InboxEntry }) {
  const [failed, setFailed] = useState(false);
  const name = entry.senderName ?? "";
  const url = pictureUrl(entry.senderAvatar);
  if (url && !failed) return <img className="inbox-avatar" src={url} alt="" loading="lazy" onError={() => setFailed(true)} />;
  return (
    <span className="inbox-avatar inbox-avatar-initials" style={{ background: `hsl(${nameHue(name)} 45% 40%)` }} aria-hidden="true">
      {initials(name)}
    </span>
  );
}

function useEntryText(): (e: InboxEntry) => string {
  const { t } = useLingui();
  return (e) => {
    const byType: Record<string, string> = {
      message_mention: t`Mentioned you in`,
      message_everyone: t`Mentioned @everyone in`,
      message_here: t`Mentioned @here in`,
      message_reply: t`Replied to you in`,
      friend_request: t`Sent you a friend request`,
      friend_accepted: t`Accepted your friend request`,
    };
    const text = Object.hasOwn(byType, e.type) ? byType[e.type]! : (e.title ?? "");
    if (e.type === "friend_request" || e.type === "friend_accepted") return text;
    return `${text}${e.channelName ? ` #${e.channelName}` : ""}${e.serverName ? ` · ${e.serverName}` : ""}`;
  };
}

function Entry({ entry, text }: { entry: InboxEntry; text: string }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const open = () => {
    void markInboxEntryRead(entry.id);
    const to = entryRoute(entry);
    if (to) void navigate(to);
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.target !== e.currentTarget || (e.key !== "Enter" && e.key !== " ")) return;
    e.preventDefault();
    open();
  };
  const remove = (e: MouseEvent) => {
    e.stopPropagation();
    void removeInboxEntry(entry.id);
  };
  const time = timeLabel(entry.createdAt);
  return (
    <li className={`inbox-entry${entry.isRead ? "" : " inbox-entry-unread"}`} data-inbox-id={entry.id} role="button" tabIndex={0} onClick={open} onKeyDown={onKey}>
      <SenderPicture entry={entry} />
      <div className="inbox-entry-main">
        <div className="inbox-entry-head">
          <span className="inbox-entry-sender">{entry.senderName || t`Someone`}</span>
          {time && (
            <time className="inbox-entry-time" dateTime={entry.createdAt}>
              {time}
            </time>
          )}
        </div>
        <div className="inbox-entry-text">{text}</div>
        {entry.body ? <div className="inbox-entry-body">{entry.body}</div> : null}
      </div>
      <button type="button" className="inbox-entry-remove" onClick={remove}>
        {t`Remove`}
      </button>
    </li>
  );
}

type Run = { bucket: AgeBucket; entries: InboxEntry[] };

function runsOf(entries: readonly InboxEntry[], now: Date): Run[] {
  const runs: Run[] = [];
  for (const e of entries) {
    const bucket = ageBucket(e.createdAt, now);
    const last = runs[runs.length - 1];
    if (last && last.bucket === bucket) last.entries.push(e);
    else runs.push({ bucket, entries: [e] });
  }
  return runs;
}

export default function Notifications() {
  const { t } = useLingui();
  const entries = useInbox((s) => s.entries);
  const loaded = useInbox((s) => s.loaded);
  const loading = useInbox((s) => s.loading);
  const hasMore = useInbox((s) => s.hasMore);
  const textOf = useEntryText();
  const scroller = useRef<HTMLDivElement>(null);
  const sentinel = useRef<HTMLDivElement>(null);
  // Without a first page the spinner would stay forever; a failed first load says so instead.
  const [firstFailed, setFirstFailed] = useState(false);
  const loadFirst = () => {
    setFirstFailed(false);
    void fetchInbox(true).then((ok) => {
      if (!ok && !inboxState.getState().loaded) setFirstFailed(true);
    });
  };

  useEffect(() => {
    loadFirst();
    onInboxPageOpened();
    return () => onInboxPageClosed();
  }, []);

  useEffect(() => {
    const end = sentinel.current;
    if (!end || typeof IntersectionObserver === "undefined") return;
    const io = new IntersectionObserver(
      (seen) => {
        if (!seen.some((x) => x.isIntersecting)) return;
        const s = inboxState.getState();
        if (s.loaded && s.hasMore && !s.loading) void fetchInbox();
      },
      { root: scroller.current, rootMargin: `0px 0px ${SENTINEL_MARGIN_PX}px 0px` },
    );
    io.observe(end);
    return () => io.disconnect();
    // A new observer after each page: the sentinel may still be in view when it arrives.
  }, [loaded, entries.length]);

  const labels: Record<AgeBucket, string> = { today: t`Today`, yesterday: t`Yesterday`, week: t`This week` };
  const anyUnread = entries.some((e) => !e.isRead);
  const now = new Date();

  return (
    <div className="inbox-page">
      <header className="inbox-header">
        <h1 className="inbox-title">{t`Notifications`}</h1>
        {anyUnread && (
          <button type="button" className="inbox-read-all" onClick={() => void markAllInboxRead()}>
            {t`Mark all as read`}
          </button>
        )}
      </header>
      <div className="inbox-scroll" ref={scroller}>
        {!loaded && firstFailed ? (
          <div className="inbox-empty" role="alert">
            <p className="inbox-empty-title">{t`Couldn't load your notifications.`}</p>
            <button type="button" className="inbox-read-all" onClick={loadFirst}>
              {t`Try again`}
            </button>
          </div>
        ) : !loaded ? (
          <div className="inbox-loading" role="status">
            <span className="inbox-spinner" aria-hidden="true" />
            {t`Loading`}
          </div>
        ) : entries.length === 0 ? (
          <div className="inbox-empty">
            <p className="inbox-empty-title">{t`You're all caught up`}</p>
            <p className="inbox-empty-text">{t`Mentions, replies and friend requests show up here for 7 days.`}</p>
          </div>
        ) : (
          <>
            {runsOf(entries, now).map((run) => (
              <section className="inbox-run" key={`${run.bucket}-${run.entries[0]!.id}`}>
                <h2 className="inbox-run-title">{labels[run.bucket]}</h2>
                <ul className="inbox-list">
                  {run.entries.map((e) => (
                    <Entry key={e.id} entry={e} text={textOf(e)} />
                  ))}
                </ul>
              </section>
            ))}
            <div className="inbox-end">{loading ? t`Loading more` : !hasMore ? t`That's everything from the last 7 days.` : null}</div>
          </>
        )}
        <div ref={sentinel} className="inbox-sentinel" aria-hidden="true" />
      </div>
    </div>
  );
}
