// The one send queue of the page: at most five sends in flight, server and network failures
// retried with a doubling wait, rate limits waited out, nothing sent while the browser is
// offline. What a finished send does to the conversation is the sink's (messageSend's) job.
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { createLogger } from "../../core/logger";
import { getJWT } from "../../core/session/authFetch";
import { MAX_CONCURRENT_SENDS, SEND_MAX_RETRIES } from "../store/messageStore";

const log = createLogger("MessageQueue");

const FIRST_BACKOFF_MS = 200;
const MAX_BACKOFF_MS = 10_000;
const DEFAULT_RATE_LIMIT_S = 5;

export type SendFailure = {
  success: false;
  error: string;
  type?: string | null;
  reason?: string | null;
  retryAfter?: number | null;
};
export type SendSuccess<M = Record<string, unknown>> = { success: true; message: M };
export type SendResult<M = Record<string, unknown>> = SendSuccess<M> | SendFailure;

export type SendPayload = Record<string, unknown> & { nonce: string; serverId?: string | null };

export type QueueEntry = {
  nonce: string;
  /** The conversation's buffer key: the channel id, or the peer's user id. */
  key: string;
  payload: SendPayload;
  token: string | null;
  retries: number;
  maxRetries: number;
  backoffMs: number;
  createdAt: number;
};

/** What the queue hands on: the server's message, a failure, a refused timed-out member. */
export type QueueSink = {
  delivered(entry: QueueEntry, body: Record<string, unknown>): Record<string, unknown>;
  failed(entry: QueueEntry, failure: SendFailure): void;
  timedOut(serverId: string): void;
};

const quietSink: QueueSink = { delivered: (_e, body) => body, failed: () => {}, timedOut: () => {} };
let sink: QueueSink = quietSink;

export function setQueueSink(next: QueueSink): void {
  sink = next;
}

type Waiter = { promise: Promise<SendResult>; resolve: (r: SendResult) => void };

const waiting: QueueEntry[] = [];
const inFlight = new Set<string>();
const timers = new Map<string, { timer: ReturnType<typeof setTimeout>; key: string; entry: QueueEntry }>();
const results = new Map<string, Waiter>();
let pumpScheduled = false;
// A sign-out starts a new generation: answers of sends made before it change nothing.
let generation = 0;

const isOffline = () => typeof navigator !== "undefined" && navigator.onLine === false;

function waiterFor(nonce: string): Waiter {
  let w = results.get(nonce);
  if (!w) {
    let resolve!: (r: SendResult) => void;
    const promise = new Promise<SendResult>((r) => (resolve = r));
    w = { promise, resolve };
    results.set(nonce, w);
  }
  return w;
}

function settle(nonce: string, result: SendResult): void {
  const w = results.get(nonce);
  results.delete(nonce);
  w?.resolve(result);
}

/** The promise of a send's result; the same one for every caller of one nonce. */
export function createSendPromise(nonce: string): Promise<SendResult> {
  return waiterFor(nonce).promise;
}

export function enqueue(nonce: string, key: string, payload: SendPayload, token: string | null): void {
  waiterFor(nonce);
  waiting.push({ nonce, key, payload, token, retries: 0, maxRetries: SEND_MAX_RETRIES, backoffMs: FIRST_BACKOFF_MS, createdAt: Date.now() });
  schedulePump();
}

function schedulePump(): void {
  if (pumpScheduled) return;
  pumpScheduled = true;
  queueMicrotask(() => {
    pumpScheduled = false;
    pump();
  });
}

function pump(): void {
  if (isOffline()) return;
  while (inFlight.size < MAX_CONCURRENT_SENDS && waiting.length > 0) {
    const entry = waiting.shift()!;
    inFlight.add(entry.nonce);
    void attempt(entry, generation);
  }
}

function fail(entry: QueueEntry, failure: SendFailure): void {
  sink.failed(entry, failure);
  settle(entry.nonce, failure);
}

function later(entry: QueueEntry, ms: number, refreshToken: boolean): void {
  const timer = setTimeout(async () => {
    const gen = generation;
    if (refreshToken) entry.token = (await getJWT()) ?? entry.token;
    // Cancelled or signed out while the token was being fetched.
    if (gen !== generation || timers.get(entry.nonce)?.timer !== timer) return;
    timers.delete(entry.nonce);
    waiting.unshift(entry);
    schedulePump();
  }, ms);
  timers.set(entry.nonce, { timer, key: entry.key, entry });
}

/** A network or server failure: back to the front while offline, else a timed retry or the end. */
function retryOrFail(entry: QueueEntry, error: string): void {
  if (isOffline()) {
    waiting.unshift(entry);
    return;
  }
  if (entry.retries >= entry.maxRetries) return fail(entry, { success: false, error });
  const wait = entry.backoffMs;
  entry.retries += 1;
  entry.backoffMs = Math.min(entry.backoffMs * 2, MAX_BACKOFF_MS);
  later(entry, wait, true);
}

type Body = Record<string, unknown> | null;

const text = (v: unknown): string | null => (typeof v === "string" && v ? v : null);
const seconds = (v: unknown): number | null => {
  const n = typeof v === "string" && v.trim() !== "" ? Number(v) : v;
  return typeof n === "number" && Number.isFinite(n) && n >= 0 ? n : null;
};

async function attempt(entry: QueueEntry, gen: number): Promise<void> {
  let res: Response;
  let body: Body = null;
  try {
    const headers: Record<string, string> = { "Content-Type": "application/json" };
    if (entry.token) headers.Authorization = `Bearer ${entry.token}`;
    res = await fetch(API_ENDPOINTS.SEND_MESSAGE, { method: "POST", headers, body: JSON.stringify(entry.payload) });
    const raw = await res.text();
    try {
      const parsed: unknown = raw ? JSON.parse(raw) : null;
      body = parsed && typeof parsed === "object" ? (parsed as Record<string, unknown>) : null;
    } catch {
      body = null;
    }
  } catch (e) {
    if (gen !== generation) return;
    inFlight.delete(entry.nonce);
    retryOrFail(entry, e instanceof Error && e.message ? e.message : "Network error");
    schedulePump();
    return;
  }
  if (gen !== generation) return;
  inFlight.delete(entry.nonce);
  handleAnswer(entry, res, body);
  schedulePump();
}

function handleAnswer(entry: QueueEntry, res: Response, body: Body): void {
  const message = text(body?.message) ?? text(body?.error);
  const type = text(body?.type);
  const reason = text(body?.reason);
  if (res.ok) {
    if (body && (typeof body.id === "string" || typeof body.id === "number")) {
      const stored = sink.delivered(entry, body);
      settle(entry.nonce, { success: true, message: stored });
      return;
    }
    return fail(entry, { success: false, error: message ?? `HTTP ${res.status}` });
  }
  if (res.status === 429) {
    if (type) {
      const retryAfter = seconds(body?.retryAfter) ?? seconds(res.headers.get("Retry-After")) ?? DEFAULT_RATE_LIMIT_S;
      return fail(entry, { success: false, error: message ?? "Rate limited", type, reason, retryAfter });
    }
    // A plain rate limit: wait it out; it uses up no retry.
    later(entry, (seconds(body?.retryAfter) ?? DEFAULT_RATE_LIMIT_S) * 1000, false);
    return;
  }
  if (res.status >= 400 && res.status < 500) {
    if (type === "user_forbidden_timed_out" && entry.payload.serverId) sink.timedOut(String(entry.payload.serverId));
    return fail(entry, { success: false, error: message ?? `HTTP ${res.status}`, type, reason });
  }
  retryOrFail(entry, message ?? `HTTP ${res.status}`);
}

/** Drops a conversation's sends that have not started: waiting ones and ones on a timer. */
export function cancelPendingSends(key: string): void {
  const cancelled: string[] = [];
  for (let i = waiting.length - 1; i >= 0; i--) {
    if (waiting[i].key === key) cancelled.push(waiting.splice(i, 1)[0].nonce);
  }
  for (const [nonce, t] of timers) {
    if (t.key !== key) continue;
    clearTimeout(t.timer);
    timers.delete(nonce);
    cancelled.push(nonce);
  }
  for (const nonce of cancelled) settle(nonce, { success: false, error: "Cancelled" });
}

export function getQueueStats(): { queued: number; active: number; retrying: number } {
  return { queued: waiting.length, active: inFlight.size, retrying: timers.size };
}

/** Rises with every sign-out; a send started before one must not be queued after it. */
export const queueGeneration = (): number => generation;

/** Sign-out: forgets every send and answers every open promise. */
export function resetQueue(): void {
  generation += 1;
  waiting.length = 0;
  inFlight.clear();
  for (const t of timers.values()) clearTimeout(t.timer);
  timers.clear();
  const open = [...results.keys()];
  for (const nonce of open) settle(nonce, { success: false, error: "Logged out" });
}

if (typeof window !== "undefined") {
  window.addEventListener("online", () => {
    log.info("Back online — draining send queue");
    schedulePump();
  });
  // Going offline needs nothing here: the pump checks the browser's state before every start.
}
