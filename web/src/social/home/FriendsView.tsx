// The friends view: all friends, incoming and sent requests, blocks, and the people search,
// with one alert line for failed loads and actions.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { useQuery, useQueryClient, type UseQueryResult } from "@tanstack/react-query";
import { useLingui } from "@lingui/react/macro";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { withQuery } from "../../core/api/paths";
import { useAuthState } from "../../core/session/authState";
import { showSuccessToast } from "../../ui/dialogs";
import {
  acceptFriendRequest,
  cancelFriendRequest,
  rejectFriendRequest,
  searchUsers,
  sendFriendRequest,
  unblockUser,
  useFriendStore,
} from "../friendState";
import type { Friendship } from "../friendTypes";
import { resolveStatus, usePresence, usePresenceOf } from "../presenceState";
import { relationshipKeys, useBlockedUsersQuery, useFriendsQuery, usePendingRequestsQuery, useSentRequestsQuery } from "../relationshipQueries";
import { STATUS_LABELS } from "../statusLabels";
import { UserAvatar } from "../UserAvatar";
import { createFriendSearch, personId, withoutSelfAndFriends } from "./friendSearch";
import { capCount, dmPath, profilePath, pullDistance, PULL_TRIGGER_PX } from "./homeModel";
import { serversInCommonText } from "./homeTexts";
import { useNotice, useTimedMarks } from "./timers";
import { EmojiText } from "../../ui/emoji";

export const TABS = ["all", "pending", "sent", "blocked", "search"] as const;
export type FriendsTab = (typeof TABS)[number];
export const ALERT_MS = 4000;
export const REQUEST_SENT_MS = 2600;

const tabOf = (raw: string | null): FriendsTab => (TABS as readonly string[]).includes(raw ?? "") ? (raw as FriendsTab) : "all";

type Person = { id: string; name?: string; username?: string; avatarUrl?: string };
type Alert = (text: string) => void;

function Placeholders() {
  return (
    <div className="fv-placeholders" aria-hidden="true" data-placeholder="">
      {[0, 1, 2, 3].map((i) => (
        <div key={i} className="fv-row fv-row-placeholder" />
      ))}
    </div>
  );
}

function Empty({ title, body, children }: { title: string; body: string; children?: ReactNode }) {
  return (
    <div className="fv-empty">
      <h3>{title}</h3>
      <p>{body}</p>
      {children}
    </div>
  );
}

/** A person who opens their profile: username, else id. */
function PersonButton({ p }: { p: Person }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const name = p.name || p.username || t`Unknown User`;
  return (
    <button type="button" className="fv-person" aria-label={t`Open ${name}'s profile`} onClick={() => void navigate(profilePath(p))}>
      <UserAvatar user={p} size="sm" />
      <span className="fv-row-name"><EmojiText text={name} /></span>
    </button>
  );
}

function useBusy() {
  const [busy, setBusy] = useState<Record<string, true>>({});
  const run = useCallback(async (id: string, work: () => Promise<void>) => {
    setBusy((b) => ({ ...b, [id]: true }));
    try {
      await work();
    } finally {
      setBusy(({ [id]: _done, ...rest }) => rest);
    }
  }, []);
  return [busy, run] as const;
}

function useRefresh() {
  const qc = useQueryClient();
  return useCallback((...keys: (keyof typeof relationshipKeys)[]) => {
    for (const k of keys) void qc.invalidateQueries({ queryKey: relationshipKeys[k] as readonly unknown[] });
  }, [qc]);
}

// --- All --------------------------------------------------------------------------------

function FriendRowAll({ f }: { f: Friendship }) {
  const { t, i18n } = useLingui();
  const navigate = useNavigate();
  const p = usePresence(f.otherUserId);
  const name = f.details.name || t`Unknown User`;
  const status = resolveStatus(p, f.details as Record<string, unknown>);
  const line = (p?.statusText as string | undefined) || (p?.activityName as string | undefined) || i18n._(STATUS_LABELS[status]);
  return (
    <button type="button" className="fv-row" data-user-id={f.otherUserId} aria-label={t`Message ${name}`} onClick={() => void navigate(dmPath({ id: f.otherUserId, username: f.details.username }))}>
      <UserAvatar user={{ id: f.otherUserId, avatarUrl: f.details.avatarUrl, name }} size="sm" showStatus />
      <span className="fv-row-text">
        <span className="fv-row-name">
          {name} <span className="fv-row-username">@{f.details.username}</span>
        </span>
        <span className="fv-row-line">{line}</span>
      </span>
    </button>
  );
}

type Suggestion = { userId: string; name?: string; username?: string; avatarUrl?: string; mutualServers?: unknown; mutualServerCount?: unknown };

function useSuggestions(enabled: boolean) {
  return useQuery({
    queryKey: ["friends", "suggestions"],
    enabled,
    staleTime: 60_000,
    queryFn: async () => {
      const a = await apiFetch<{ suggestions?: unknown }>(withQuery(API_ENDPOINTS.FRIENDS_SUGGESTIONS, { limit: 6 }));
      return Array.isArray(a?.suggestions) ? (a.suggestions as Suggestion[]).filter((s) => s && typeof s.userId === "string") : [];
    },
  });
}

const mutualCount = (s: Suggestion): number =>
  typeof s.mutualServerCount === "number" ? s.mutualServerCount : typeof s.mutualServers === "number" ? s.mutualServers : Array.isArray(s.mutualServers) ? s.mutualServers.length : 0;

function AddButton({ person, sent, markSent, alert }: { person: Person; sent: boolean; markSent: (id: string) => void; alert: Alert }) {
  const { t } = useLingui();
  const [busy, setBusy] = useState(false);
  if (sent) return <span className="fv-sent-mark">{t`Request sent`}</span>;
  const add = async () => {
    setBusy(true);
    const r = await sendFriendRequest(person.id, "", { name: person.name, username: person.username, avatarUrl: person.avatarUrl });
    setBusy(false);
    if (r.success) markSent(person.id);
    else alert(t`Could not send that request`);
  };
  return (
    <button type="button" className="fv-action fv-primary" disabled={busy} onClick={() => void add()}>
      {t`Add`}
    </button>
  );
}

function NoFriends({ alert, sent, markSent }: { alert: Alert; sent: Record<string, true>; markSent: (id: string) => void }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const user = useAuthState((s) => s.user);
  const suggestions = useSuggestions(true);
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const id = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(id);
  }, [copied]);
  const copy = () =>
    navigator.clipboard.writeText(user?.username ?? "").then(
      () => setCopied(true),
      () => alert(t`Could not copy that`),
    );
  const list = suggestions.data ?? [];
  return (
    <div className="fv-no-friends">
      <h3>{t`Nobody here yet`}</h3>
      <p>{t`Two ways to change that.`}</p>
      {suggestions.isPending ? (
        <p className="fv-suggest-loading">{t`Looking for people you might know`}</p>
      ) : list.length > 0 ? (
        <section className="fv-suggestions">
          <h4>{t`From your servers`}</h4>
          {list.map((s) => (
            <div key={s.userId} className="fv-row" data-user-id={s.userId}>
              <UserAvatar user={{ id: s.userId, avatarUrl: s.avatarUrl, name: s.name }} size="sm" />
              <span className="fv-row-text">
                <span className="fv-row-name"><EmojiText text={s.name || s.username || t`Corvel member`} /></span>
                <span className="fv-row-line">{serversInCommonText({ n: mutualCount(s) })}</span>
              </span>
              <AddButton person={{ id: s.userId, name: s.name, username: s.username, avatarUrl: s.avatarUrl }} sent={!!sent[s.userId]} markSent={markSent} alert={alert} />
            </div>
          ))}
        </section>
      ) : null}
      <section className="fv-username">
        <h4>{t`Your username`}</h4>
        <span className="fv-username-value">@{user?.username}</span>
        <button type="button" className="fv-action" onClick={() => void copy()}>
          {copied ? t`Copied` : t`Copy`}
        </button>
        <p>{t`Send it to someone and they can add you.`}</p>
      </section>
      <div className="fv-no-friends-actions">
        <button type="button" className="fv-action fv-primary" onClick={() => void navigate("/dashboard?view=friends&tab=search")}>
          {t`Add by username`}
        </button>
        <button type="button" className="fv-action" onClick={() => void navigate("/dashboard?view=discover")}>
          {t`Browse servers`}
        </button>
      </div>
    </div>
  );
}

function AllTab({ alert, sent, markSent }: { alert: Alert; sent: Record<string, true>; markSent: (id: string) => void }) {
  const { t } = useLingui();
  const friends = useFriendStore((s) => s.friends);
  const friendIds = useMemo(() => friends.map((f) => f.otherUserId), [friends]);
  const presenceOf = usePresenceOf(friendIds);
  if (friends.length === 0) return <NoFriends alert={alert} sent={sent} markSent={markSent} />;
  const online: Friendship[] = [];
  const offline: Friendship[] = [];
  for (const f of friends) (resolveStatus(presenceOf(f.otherUserId), f.details as Record<string, unknown>) === "offline" ? offline : online).push(f);
  return (
    <>
      {online.length > 0 && (
        <section className="fv-section" data-section="online">
          <h3>{t`Online`}</h3>
          {online.map((f) => <FriendRowAll key={f.otherUserId} f={f} />)}
        </section>
      )}
      {offline.length > 0 && (
        <section className="fv-section" data-section="offline">
          <h3>{t`Offline`}</h3>
          {offline.map((f) => <FriendRowAll key={f.otherUserId} f={f} />)}
        </section>
      )}
    </>
  );
}

// --- Pending, sent, blocked -------------------------------------------------------------

function PendingTab({ alert }: { alert: Alert }) {
  const { t } = useLingui();
  const requests = useFriendStore((s) => s.pendingRequests);
  const refresh = useRefresh();
  const [busy, run] = useBusy();
  if (requests.length === 0) return <Empty title={t`No knocks at the door`} body={t`When someone wants in, you'll see it here`} />;
  const accept = (senderId: string) =>
    run(senderId, async () => {
      const r = await acceptFriendRequest(senderId);
      if (!r.success) return alert(r.error || t`Failed to accept request`);
      showSuccessToast(t`Friend request accepted`);
      refresh("friends", "pending", "sent", "blocked");
    });
  const ignore = (senderId: string) =>
    run(senderId, async () => {
      const r = await rejectFriendRequest(senderId);
      if (!r.success) return alert(r.error || t`Failed to reject request`);
      showSuccessToast(t`Request ignored`);
      refresh("pending");
    });
  return (
    <>
      {requests.map((r) => {
        const d = r.senderDetails;
        const username = d?.username && d.username !== "unknown" ? d.username : "";
        return (
          <div key={r.id} className="fv-row" data-user-id={r.senderId}>
            <PersonButton p={{ id: r.senderId, name: d?.name, username, avatarUrl: d?.avatarUrl }} />
            <span className="fv-row-line">{username ? t`@${d?.username} wants to be friends` : t`Wants to be friends`}</span>
            <span className="fv-actions">
              <button type="button" className="fv-action" disabled={!!busy[r.senderId]} onClick={() => void ignore(r.senderId)}>
                {t`Ignore`}
              </button>
              <button type="button" className="fv-action fv-primary" disabled={!!busy[r.senderId]} onClick={() => void accept(r.senderId)}>
                {t`Accept`}
              </button>
            </span>
          </div>
        );
      })}
    </>
  );
}

function SentTab({ alert }: { alert: Alert }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const requests = useFriendStore((s) => s.sentRequests);
  const refresh = useRefresh();
  const [busy, run] = useBusy();
  if (requests.length === 0)
    return (
      <Empty title={t`No invites out yet`} body={t`Find someone cool and send them a request`}>
        <button type="button" className="fv-action fv-primary" onClick={() => void navigate("/dashboard?view=friends&tab=search")}>
          {t`Add Friend`}
        </button>
      </Empty>
    );
  const cancel = (receiverId: string) =>
    run(receiverId, async () => {
      const r = await cancelFriendRequest(receiverId);
      if (!r.success) return alert(r.error || t`Failed to cancel request`);
      showSuccessToast(t`Friend request canceled`);
      refresh("sent");
    });
  return (
    <>
      {requests.map((r) => {
        const d = r.receiverDetails;
        return (
          <div key={r.id} className="fv-row" data-user-id={r.receiverId}>
            <PersonButton p={{ id: r.receiverId, name: d?.name, username: d?.username && d.username !== "unknown" ? d.username : "", avatarUrl: d?.avatarUrl }} />
            <span className="fv-actions">
              <button type="button" className="fv-action" disabled={!!busy[r.receiverId]} onClick={() => void cancel(r.receiverId)}>
                {t`Cancel`}
              </button>
            </span>
          </div>
        );
      })}
    </>
  );
}

function BlockedTab({ alert }: { alert: Alert }) {
  const { t } = useLingui();
  const blocked = useFriendStore((s) => s.blockedUsers);
  const refresh = useRefresh();
  const [busy, run] = useBusy();
  if (blocked.length === 0) return <Empty title={t`Nobody in the penalty box`} body={t`Block someone and they'll end up here`} />;
  const unblock = (id: string) =>
    run(id, async () => {
      const r = await unblockUser(id);
      if (!r.success) return alert(r.error || t`Failed to unblock user`);
      showSuccessToast(t`User unblocked`);
      refresh("blocked");
    });
  return (
    <>
      {blocked.map((b) => {
        const id = b.friendId && b.blockedBy ? b.friendId : b.id;
        return (
          <div key={id} className="fv-row" data-user-id={id}>
            <PersonButton p={{ id, name: b.name, username: b.username, avatarUrl: b.avatarUrl }} />
            <span className="fv-actions">
              <button type="button" className="fv-action" disabled={!!busy[id]} onClick={() => void unblock(id)}>
                {t`Unblock`}
              </button>
            </span>
          </div>
        );
      })}
    </>
  );
}

// --- Search -----------------------------------------------------------------------------

type Found = { userId?: string; id?: string; name?: string; username?: string; avatarUrl?: string };

function SearchTab({ alert, sent, markSent }: { alert: Alert; sent: Record<string, true>; markSent: (id: string) => void }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const selfId = useAuthState((s) => s.user?.id ?? null);
  const friends = useFriendStore((s) => s.friends);
  const pending = useFriendStore((s) => s.pendingRequests);
  const outgoing = useFriendStore((s) => s.sentRequests);
  const refresh = useRefresh();
  const [text, setText] = useState("");
  const [result, setResult] = useState<{ term: string; users: Found[] } | null>(null);
  const [searching, setSearching] = useState(false);
  const [busy, run] = useBusy();
  const seq = useRef(0);
  // One controller for the tab's life keeps the last search; it reads the current texts.
  const failed = useRef(() => alert(t`Search failed`));
  failed.current = () => alert(t`Search failed`);
  const search = useMemo(
    () =>
      createFriendSearch((q) => {
        const mine = ++seq.current;
        setSearching(true);
        void searchUsers(q).then((r) => {
          if (mine !== seq.current) return;
          setSearching(false);
          if (!r.success) return failed.current();
          setResult({ term: q, users: (r.users as Found[]) ?? [] });
        });
      }),
    [],
  );
  useEffect(() => () => search.dispose(), [search]);
  const friendIds = useMemo(() => new Set(friends.map((f) => f.otherUserId)), [friends]);
  const shown = result ? withoutSelfAndFriends(result.users, selfId, friendIds) : [];
  const accept = (id: string) =>
    run(id, async () => {
      const r = await acceptFriendRequest(id);
      if (!r.success) return alert(r.error || t`Failed to accept request`);
      showSuccessToast(t`Friend request accepted`);
      refresh("friends", "pending", "sent", "blocked");
    });
  const cancel = (id: string) =>
    run(id, async () => {
      const r = await cancelFriendRequest(id);
      if (!r.success) return alert(r.error || t`Failed to cancel request`);
      showSuccessToast(t`Friend request canceled`);
      refresh("sent");
    });
  const searchTerm = result?.term ?? "";
  return (
    <div className="fv-search">
      <form
        className="fv-search-form"
        onSubmit={(e) => {
          e.preventDefault();
          search.submit(text);
        }}
      >
        <input
          value={text}
          placeholder={t`Enter a username`}
          aria-label={t`Enter a username`}
          onChange={(e) => {
            setText(e.target.value);
            search.typed(e.target.value);
          }}
        />
      </form>
      {searching && !result ? null : !result ? (
        <Empty title={t`Who are you looking for?`} body={t`Type a username to find them`} />
      ) : result.users.length === 0 ? (
        <Empty title={t`Nobody by that name`} body={t`No users found matching "${searchTerm}". Check the spelling?`} />
      ) : shown.length === 0 ? (
        <Empty title={t`Already in the squad`} body={t`Everyone matching that name is already your friend`} />
      ) : (
        <div className="fv-results">
          {shown.map((u) => {
            const id = personId(u);
            const name = u.name || u.username || t`Unknown User`;
            const theyAsked = pending.some((r) => r.senderId === id);
            const weAsked = outgoing.some((r) => r.receiverId === id);
            return (
              <div key={id} className="fv-row" data-user-id={id}>
                <button type="button" className="fv-person" aria-label={t`Message ${name}`} onClick={() => void navigate(dmPath({ id, username: u.username }))}>
                  <UserAvatar user={{ id, avatarUrl: u.avatarUrl, name }} size="sm" />
                  <span className="fv-row-name">
                    {name} {u.username && <span className="fv-row-username">@{u.username}</span>}
                  </span>
                </button>
                <span className="fv-actions">
                  {theyAsked ? (
                    <button type="button" className="fv-action fv-primary" disabled={!!busy[id]} onClick={() => void accept(id)}>
                      {t`Accept`}
                    </button>
                  ) : weAsked && !sent[id] ? (
                    <button type="button" className="fv-action" disabled={!!busy[id]} onClick={() => void cancel(id)}>
                      {t`Cancel`}
                    </button>
                  ) : (
                    <AddButton person={{ id, name: u.name, username: u.username, avatarUrl: u.avatarUrl }} sent={!!sent[id]} markSent={markSent} alert={alert} />
                  )}
                </span>
              </div>
            );
          })}
        </div>
      )}
    </div>
  );
}

// --- pull to refresh --------------------------------------------------------------------

type PullPhase = "idle" | "pull" | "ready" | "refreshing" | "done";

function usePullToRefresh(refetch: () => Promise<unknown>) {
  const [distance, setDistance] = useState(0);
  const [phase, setPhase] = useState<PullPhase>("idle");
  const start = useRef<number | null>(null);
  const handlers = {
    onTouchStart: (e: React.TouchEvent<HTMLElement>) => {
      start.current = e.currentTarget.scrollTop <= 0 && phase !== "refreshing" ? e.touches[0]!.clientY : null;
    },
    onTouchMove: (e: React.TouchEvent<HTMLElement>) => {
      if (start.current === null) return;
      const d = pullDistance(e.touches[0]!.clientY - start.current);
      setDistance(d);
      setPhase(d <= 0 ? "idle" : d >= PULL_TRIGGER_PX ? "ready" : "pull");
    },
    onTouchEnd: () => {
      if (start.current === null) return;
      start.current = null;
      setDistance(0);
      if (phase !== "ready") return setPhase("idle");
      setPhase("refreshing");
      void refetch().finally(() => {
        setPhase("done");
        setTimeout(() => setPhase((p) => (p === "done" ? "idle" : p)), 1500);
      });
    },
  };
  return { distance, phase, handlers };
}

function PullLabel({ phase, distance }: { phase: PullPhase; distance: number }) {
  const { t } = useLingui();
  if (phase === "idle") return null;
  const text = phase === "pull" ? t`Pull to refresh` : phase === "ready" ? t`Release to refresh` : phase === "refreshing" ? t`Refreshing...` : t`Refreshed!`;
  return (
    <div className="fv-pull" style={{ height: phase === "pull" || phase === "ready" ? distance : undefined }} role="status">
      {text}
    </div>
  );
}

// --- the view ---------------------------------------------------------------------------

export function FriendsView() {
  const { t } = useLingui();
  const [params, setParams] = useSearchParams();
  const tab = tabOf(params.get("tab"));
  const queries: Record<Exclude<FriendsTab, "search">, UseQueryResult> = {
    all: useFriendsQuery(),
    pending: usePendingRequestsQuery(),
    sent: useSentRequestsQuery(),
    blocked: useBlockedUsersQuery(),
  };
  const counts = {
    all: useFriendStore((s) => s.friends.length),
    pending: useFriendStore((s) => s.pendingRequests.length),
    sent: useFriendStore((s) => s.sentRequests.length),
    blocked: useFriendStore((s) => s.blockedUsers.length),
  };
  const [alertText, alert] = useNotice(ALERT_MS);
  const [sent, markSent] = useTimedMarks(REQUEST_SENT_MS);

  // Each new load failure shows the line again.
  const failedAt = Math.max(...Object.values(queries).map((q) => q.errorUpdatedAt));
  const shownFailure = useRef(0);
  useEffect(() => {
    if (failedAt <= shownFailure.current) return;
    shownFailure.current = failedAt;
    alert(t`Couldn't load your friends list. Try refreshing.`);
  }, [failedAt, alert, t]);

  const current = tab === "search" ? null : queries[tab];
  const pull = usePullToRefresh(() => current?.refetch() ?? Promise.resolve());
  const setTab = (next: FriendsTab) => {
    const p = new URLSearchParams(params);
    p.set("view", "friends");
    p.set("tab", next);
    setParams(p);
  };
  const tabButton = (id: Exclude<FriendsTab, "search">, label: string) => {
    const n = counts[id];
    const highlighted = id === "pending" && n > 0;
    return (
      <button key={id} type="button" role="tab" className="fv-tab" data-tab={id} aria-selected={tab === id} onClick={() => setTab(id)}>
        {label}
        <span className={`fv-count${highlighted ? " fv-count-hot" : ""}`}>{highlighted ? capCount(n) : n}</span>
      </button>
    );
  };
  const body =
    current && current.isPending && !current.data ? (
      <Placeholders />
    ) : tab === "all" ? (
      <AllTab alert={alert} sent={sent} markSent={markSent} />
    ) : tab === "pending" ? (
      <PendingTab alert={alert} />
    ) : tab === "sent" ? (
      <SentTab alert={alert} />
    ) : tab === "blocked" ? (
      <BlockedTab alert={alert} />
    ) : (
      <SearchTab alert={alert} sent={sent} markSent={markSent} />
    );
  return (
    <div className="friends-view" data-tab={tab}>
      <div className="fv-tabs" role="tablist">
        {tabButton("all", t`All`)}
        {tabButton("pending", t`Pending`)}
        {tabButton("sent", t`Sent`)}
        {tabButton("blocked", t`Blocked`)}
        <button type="button" role="tab" className="fv-tab fv-tab-add" data-tab="search" aria-selected={tab === "search"} onClick={() => setTab("search")}>
          {t`Add Friend`}
        </button>
      </div>
      {alertText && (
        <div className="fv-alert" role="alert">
          {alertText}
        </div>
      )}
      <div className="fv-list" {...pull.handlers}>
        <PullLabel phase={pull.phase} distance={pull.distance} />
        {body}
      </div>
    </div>
  );
}
