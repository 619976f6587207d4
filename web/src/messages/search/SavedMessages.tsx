// The saved-messages page: the user's bookmarks under day headings, each with a jump to the
// message and a way to remove it; further pages load as the list is scrolled down.
import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { Trans, useLingui } from "@lingui/react/macro";
import { showError } from "../../ui/dialogs";
import { initials, nameHue } from "../../ui/nameHue";
import { safeHttpUrl } from "../body/urls";
import { MarkdownRenderer } from "../markup";
import { formatFullTimestamp } from "../list/timeLabels";
import { fetchSaved, savedGroupOf, savedMessagePath, unsaveMessage, useSavedMessages, type SavedGroup, type SavedMessage } from "./savedMessagesState";
import "./savedMessages.css";

const GROUP_ORDER: SavedGroup[] = ["today", "yesterday", "week", "older"];

function AuthorPicture({ m }: { m: SavedMessage }) {
  const url = safeHttpUrl(m.authorAvatar);
  const [failed, setFailed] = useState(false);
  const name = m.authorName ?? "";
  if (url && !failed) return <img className="saved-avatar" src={url} alt="" loading="lazy" onError={() => setFailed(true)} />;
  return (
    <span className="saved-avatar saved-avatar-initials" style={{ background: `hsl(${nameHue(name)} 45% 40%)` }} aria-hidden="true">
      {initials(name)}
    </span>
  );
}

function SavedEntry({ m }: { m: SavedMessage }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const remove = () =>
    unsaveMessage(m.messageId).catch(() => void showError(t`Save failed`, t`Couldn't update your saved messages. Try again.`));
  return (
    <li className="saved-entry" data-saved-id={m.messageId}>
      <AuthorPicture m={m} />
      <div className="saved-entry-main">
        <div className="saved-entry-head">
          <span className="saved-entry-author">{m.authorName || t`Unknown User`}</span>
          {m.savedAt && (
            <time className="saved-entry-time" dateTime={m.savedAt}>
              {formatFullTimestamp(m.savedAt)}
            </time>
          )}
        </div>
        {m.content ? <MarkdownRenderer className="saved-entry-text" content={m.content} surface="compact" /> : null}
        <div className="saved-entry-actions">
          <button type="button" className="saved-entry-button" onClick={() => void navigate(savedMessagePath(m))}>
            <Trans>Jump to message</Trans>
          </button>
          <button type="button" className="saved-entry-button saved-entry-remove" onClick={() => void remove()}>
            <Trans>Remove from saved</Trans>
          </button>
        </div>
      </div>
    </li>
  );
}

export function SavedMessages() {
  const { t } = useLingui();
  const list = useSavedMessages((s) => s.savedMessages);
  const loaded = useSavedMessages((s) => s.loaded);
  const loading = useSavedMessages((s) => s.loading);
  const hasMore = useSavedMessages((s) => s.hasMore);
  const end = useRef<HTMLDivElement>(null);

  // The root asks for the first page once per session; this covers a failed or late one.
  useEffect(() => {
    if (!loaded) void fetchSaved(true);
  }, [loaded]);

  useEffect(() => {
    const el = end.current;
    if (!el || !hasMore || typeof IntersectionObserver === "undefined") return;
    const seen = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) void fetchSaved();
    }, { rootMargin: "200px" });
    seen.observe(el);
    return () => seen.disconnect();
  }, [hasMore, list.length]);

  const groups = useMemo(() => {
    const now = new Date();
    const by = new Map<SavedGroup, SavedMessage[]>();
    for (const m of list) {
      const g = savedGroupOf(m.savedAt, now);
      by.set(g, [...(by.get(g) ?? []), m]);
    }
    return GROUP_ORDER.filter((g) => by.has(g)).map((g) => ({ key: g, items: by.get(g)! }));
  }, [list]);
  const heading: Record<SavedGroup, string> = { today: t`Today`, yesterday: t`Yesterday`, week: t`This week`, older: t`Older` };
  const totalCount = list.length;

  return (
    <div className="saved-page">
      <header className="saved-header">
        <h1 className="saved-title">
          <Trans>Saved messages</Trans>
        </h1>
        <p className="saved-subtitle">
          <Trans>Messages you bookmarked, newest first.</Trans>
        </p>
        {totalCount > 0 && (
          <span className="saved-count">
            <Trans>{totalCount} saved</Trans>
          </span>
        )}
      </header>
      <div className="saved-scroll">
        {!loaded && loading && <div className="saved-first-load" role="status" aria-busy="true" />}
        {loaded && totalCount === 0 && !hasMore && (
          <div className="saved-empty">
            <p className="saved-empty-title">
              <Trans>Nothing saved yet</Trans>
            </p>
            <p className="saved-empty-text">
              <Trans>Hover a message and choose Save — it will be kept here.</Trans>
            </p>
          </div>
        )}
        {groups.map((g) => (
          <section key={g.key} className="saved-group" data-saved-group={g.key}>
            <h2 className="saved-group-title">{heading[g.key]}</h2>
            <ul className="saved-list">
              {g.items.map((m) => (
                <SavedEntry key={m.messageId} m={m} />
              ))}
            </ul>
          </section>
        ))}
        <div ref={end} className="saved-end">
          {hasMore && loading && (
            <span role="status">
              <Trans>Loading more</Trans>
            </span>
          )}
          {loaded && !hasMore && totalCount > 0 && (
            <span>
              <Trans>That's everything you've saved.</Trans>
            </span>
          )}
        </div>
      </div>
    </div>
  );
}

export default SavedMessages;
