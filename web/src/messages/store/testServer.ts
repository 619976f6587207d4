// A stand-in for the history API in unit tests: pages a list of messages by the same
// query keys the platform reads, and records each request.
import { vi } from "vitest";
import { ApiError } from "../../core/api/apiError";
import type { Message } from "./types";

export type FakeHistory = {
  lists: Record<string, Message[]>;
  requests: string[];
  /** Answers for single-message reads: a message, or an HTTP status to fail with. */
  singles: Record<string, Message | number>;
  fail: number | null;
};

export const BASE = Date.parse("2026-12-01T00:00:00.000Z");

export function msg(i: number, over: Partial<Message> = {}): Message {
  return { id: `m${String(i).padStart(5, "0")}`, content: `#${i}`, senderId: "u_other", createdAt: new Date(BASE + i * 1000).toISOString(), ...over };
}

export const range = (from: number, to: number, over: Partial<Message> = {}): Message[] =>
  Array.from({ length: to - from }, (_, k) => msg(from + k, over));

export function createFakeHistory(): FakeHistory {
  return { lists: {}, requests: [], singles: {}, fail: null };
}

const t = (m: Message) => Date.parse(m.createdAt ?? "");

/** The answer to one GET of the history API. */
export function answer(h: FakeHistory, url: string): unknown {
  h.requests.push(url);
  if (h.fail) throw new ApiError(`HTTP ${h.fail}`, h.fail);
  const u = new URL(url);
  const parts = u.pathname.split("/").filter(Boolean).map(decodeURIComponent);
  const key = parts[2];
  if (parts.length === 4) {
    const one = h.singles[parts[3]];
    if (typeof one === "number") throw new ApiError(`HTTP ${one}`, one);
    return { message: one ?? null };
  }
  const list = h.lists[key] ?? [];
  const q = u.searchParams;
  const limit = Number(q.get("limit") ?? 50);
  if (q.get("around")) {
    const at = list.findIndex((m) => m.id === q.get("around"));
    const from = Math.max(0, Math.min(at - limit / 2, list.length - limit));
    const items = list.slice(from, from + limit);
    return { messages: items, hasMoreBefore: from > 0, hasMoreAfter: from + items.length < list.length, before_ts: items[0]?.createdAt, after_ts: items.at(-1)?.createdAt };
  }
  if (q.get("after")) {
    const after = Date.parse(q.get("after")!);
    const start = list.findIndex((m) => t(m) > after);
    const items = start < 0 ? [] : list.slice(start, start + limit);
    return { messages: items, hasMore: start >= 0 && start + limit < list.length, after_ts: items.at(-1)?.createdAt };
  }
  let end = list.length;
  if (q.get("before")) {
    const before = Date.parse(q.get("before")!);
    end = list.findIndex((m) => t(m) >= before);
    if (end < 0) end = list.length;
  }
  const start = Math.max(0, end - limit);
  const items = list.slice(start, end);
  return { messages: [...items].reverse(), hasMore: start > 0, before_ts: items[0]?.createdAt, after_ts: items.at(-1)?.createdAt };
}

/** Routes apiFetch GETs to the fake; other calls resolve to `{ success: true }` and are recorded. */
export function fakeApiFetch(h: FakeHistory) {
  return vi.fn(async (url: string, opts?: { method?: string; body?: unknown }) => {
    if (opts?.method && opts.method !== "GET") {
      h.requests.push(`${opts.method} ${url} ${JSON.stringify(opts.body ?? null)}`);
      return { success: true };
    }
    return answer(h, url);
  });
}
