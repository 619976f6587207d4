// The inbox: the platform's 7 days of mentions, replies and friend requests, and its unseen count.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { pathSegment } from "../core/api/paths";
import { createLogger } from "../core/logger";

const log = createLogger("Inbox");

export type InboxEntry = {
  id: string;
  type: string;
  title?: string | null;
  body?: string | null;
  senderId?: string | null;
  senderName?: string | null;
  senderAvatar?: string | null;
  serverId?: string | null;
  serverName?: string | null;
  channelId?: string | null;
  channelName?: string | null;
  threadId?: string | null;
  messageId?: string | null;
  isRead?: boolean;
  createdAt: string;
};

export type InboxFields = {
  /** Newest first. */
  entries: InboxEntry[];
  loading: boolean;
  hasMore: boolean;
  /** The platform's cursor for the next older page. */
  cursor: string;
  /** The platform's count of unseen entries, never below 0. */
  unreadCount: number;
  /** A first page has arrived. */
  loaded: boolean;
};

export const INBOX_PAGE_SIZE = 20;
export const INBOX_COUNT_DELAY_MS = 800;

const initial = (): InboxFields => ({ entries: [], loading: false, hasMore: true, cursor: "", unreadCount: 0, loaded: false });

export const inboxState = createStore<InboxFields>()(initial);

export function useInbox<T>(select: (s: InboxFields) => T): T {
  return useStore(inboxState, select);
}

let pageOpen = false;
let countRunning = false;
let countTimer: ReturnType<typeof setTimeout> | undefined;
// Bumped by every reset: an answer to a request made before it belongs to the previous
// account and is dropped.
let generation = 0;

type Page = { notifications?: unknown; nextCursor?: unknown; hasMore?: unknown };

/** Entries with an id, each id once, in the answer's order. */
function entriesOf(list: unknown): InboxEntry[] {
  if (!Array.isArray(list)) return [];
  const seen = new Set<string>();
  const out: InboxEntry[] = [];
  for (const e of list as InboxEntry[]) {
    if (!e || typeof e !== "object" || typeof e.id !== "string" || seen.has(e.id)) continue;
    seen.add(e.id);
    out.push(e);
  }
  return out;
}

const pageUrl = (before: string | null) =>
  `${API_ENDPOINTS.NOTIFICATIONS}?limit=${INBOX_PAGE_SIZE}${before ? `&before=${encodeURIComponent(before)}` : ""}`;

const lower = (n: number) => Math.max(0, n - 1);

/** The first page again (reset) or the next older one; false when the request failed. */
export async function fetchInbox(reset = false): Promise<boolean> {
  const s = inboxState.getState();
  if (s.loading) return true;
  if (!reset && (!s.hasMore || !s.cursor)) return true;
  const at = generation;
  inboxState.setState({ loading: true });
  try {
    const res = await apiFetch<Page>(pageUrl(reset ? null : s.cursor));
    if (at !== generation) return true;
    const got = entriesOf(res?.notifications);
    const cursor = typeof res?.nextCursor === "string" ? res.nextCursor : "";
    inboxState.setState((now) => {
      const have = new Set(now.entries.map((e) => e.id));
      const entries = reset ? got : [...now.entries, ...got.filter((e) => !have.has(e.id))];
      return { entries, cursor, hasMore: res?.hasMore === true && cursor !== "", loaded: true };
    });
    return true;
  } catch (e) {
    if (at === generation) log.warn("Notifications fetch failed:", e);
    return at !== generation;
  } finally {
    if (at === generation) inboxState.setState({ loading: false });
  }
}

/** The newest page, put in front of what is shown: entries that arrived since. */
async function refreshNewest(): Promise<void> {
  const at = generation;
  try {
    const res = await apiFetch<Page>(pageUrl(null));
    if (at !== generation) return;
    const got = entriesOf(res?.notifications);
    inboxState.setState((now) => {
      const have = new Set(now.entries.map((e) => e.id));
      const fresh = got.filter((e) => !have.has(e.id));
      return fresh.length ? { entries: [...fresh, ...now.entries] } : {};
    });
  } catch (e) {
    if (at === generation) log.debug("Notifications refresh failed:", e);
  }
}

/** One count request at a time; a call while one runs does nothing. */
export async function refreshInboxCount(): Promise<void> {
  if (countRunning) return;
  countRunning = true;
  const at = generation;
  try {
    const res = await apiFetch<{ count?: unknown }>(API_ENDPOINTS.NOTIFICATIONS_UNREAD_COUNT);
    if (at !== generation) return;
    const n = typeof res?.count === "number" && Number.isFinite(res.count) ? Math.floor(res.count) : 0;
    inboxState.setState({ unreadCount: Math.max(0, n) });
  } catch (e) {
    if (at === generation) log.debug("Inbox count fetch failed:", e);
  } finally {
    if (at === generation) countRunning = false;
  }
}

/** A count refresh after `ms`, replacing any still pending. */
export function scheduleInboxCountRefresh(ms = INBOX_COUNT_DELAY_MS): void {
  clearTimeout(countTimer);
  countTimer = setTimeout(() => {
    countTimer = undefined;
    void refreshInboxCount();
  }, ms);
}

export function unreadCount(): number {
  return inboxState.getState().unreadCount;
}

function markSeen(): void {
  inboxState.setState({ unreadCount: 0 });
  const at = generation;
  apiFetch(API_ENDPOINTS.NOTIFICATIONS_SEEN, { method: "PUT" }).catch((e: unknown) => {
    if (at === generation) log.debug("Mark seen failed:", e);
  });
}

export function onInboxPageOpened(): void {
  pageOpen = true;
  markSeen();
}

export function onInboxPageClosed(): void {
  pageOpen = false;
}

/** A `NOTIFICATION_CREATE` that carried an inbox entry. */
export function onInboxEntryArrived(_entry: InboxEntry): void {
  if (pageOpen) markSeen();
  else scheduleInboxCountRefresh(INBOX_COUNT_DELAY_MS);
  if (inboxState.getState().loaded) void refreshNewest();
}

const entryPath = (id: string) => `${API_ENDPOINTS.NOTIFICATIONS_READ}/${pathSegment(id)}`;

export async function markInboxEntryRead(id: string): Promise<void> {
  const entry = inboxState.getState().entries.find((e) => e.id === id);
  if (!entry || entry.isRead) return;
  inboxState.setState((s) => ({ entries: s.entries.map((e) => (e.id === id ? { ...e, isRead: true } : e)), unreadCount: lower(s.unreadCount) }));
  const at = generation;
  try {
    await apiFetch(`${entryPath(id)}/read`, { method: "PUT" });
  } catch (e) {
    if (at !== generation) return;
    log.warn("Mark read failed:", e);
    void refreshInboxCount();
  }
}

export async function markAllInboxRead(): Promise<void> {
  inboxState.setState((s) => ({ entries: s.entries.map((e) => (e.isRead ? e : { ...e, isRead: true })), unreadCount: 0 }));
  const at = generation;
  try {
    await apiFetch(API_ENDPOINTS.NOTIFICATIONS_READ_ALL, { method: "PUT" });
  } catch (e) {
    if (at !== generation) return;
    log.warn("Mark all read failed:", e);
    void refreshInboxCount();
  }
}

export async function removeInboxEntry(id: string): Promise<void> {
  const entry = inboxState.getState().entries.find((e) => e.id === id);
  if (!entry) return;
  inboxState.setState((s) => ({ entries: s.entries.filter((e) => e.id !== id), unreadCount: entry.isRead ? s.unreadCount : lower(s.unreadCount) }));
  const at = generation;
  try {
    await apiFetch(`${API_ENDPOINTS.NOTIFICATIONS_DELETE}/${pathSegment(id)}`, { method: "DELETE" });
  } catch (e) {
    if (at !== generation) return;
    log.warn("Remove failed:", e);
    // The first page and the count again: a refused removal brings the entry back.
    await Promise.all([fetchInbox(true), refreshInboxCount()]);
  }
}

/** Back to the start; the pending count refresh goes too. Run at sign-out. */
export function resetInbox(): void {
  generation += 1;
  clearTimeout(countTimer);
  countTimer = undefined;
  countRunning = false;
  pageOpen = false;
  inboxState.setState(initial(), true);
}
