// Backend reachability probe: every candidate's status document in parallel, mirror
// discovery, the choice of backend (stored for the next load), and telling "offline"
// from "backend-unreachable" when none answers.
import { CONNECTIVITY_CHECK_URLS } from "../config";
import { createLogger } from "../logger";
import {
  ACTIVE_BACKEND_KEY,
  API_BACKEND,
  API_BACKEND_CANDIDATES,
  rememberDiscoveredBackends,
} from "./backends";

const log = createLogger("Backend");

export type ReachabilityState = {
  state: "checking" | "ok" | "degraded" | "backend-unreachable" | "offline";
  activeBackend: string | null;
  checks?: unknown;
  checkedAt: number;
};

type Answer = { base: string; latency: number; degraded: boolean; doc: Record<string, unknown> };

/** The incumbent stays unless another answers at least this much faster. */
export const SWITCH_MARGIN_MS = 75;

let current: ReachabilityState = { state: "checking", activeBackend: null, checkedAt: 0 };
const listeners = new Set<(s: ReachabilityState) => void>();

function publish(next: ReachabilityState): void {
  current = next;
  for (const l of listeners) {
    try {
      l(next);
    } catch {
      /* a listener's fault is its own */
    }
  }
}

export function getReachability(): ReachabilityState {
  return current;
}

export function subscribeReachability(listener: (s: ReachabilityState) => void): () => void {
  listeners.add(listener);
  try {
    listener(current);
  } catch {
    /* ignored */
  }
  return () => listeners.delete(listener);
}

async function probe(base: string, timeoutMs: number): Promise<Answer | null> {
  const ctrl = new AbortController();
  const timer = setTimeout(() => ctrl.abort(), timeoutMs);
  try {
    const start = performance.now();
    const res = await fetch(`${base}/api/status`, { cache: "no-store", signal: ctrl.signal });
    if (!res.ok) return null;
    const doc: unknown = await res.json();
    const latency = performance.now() - start;
    const d = doc && typeof doc === "object" && !Array.isArray(doc) ? (doc as Record<string, unknown>) : {};
    return { base, latency, degraded: d.status === "degraded", doc: d };
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}

async function connectivityAnswers(timeoutMs: number): Promise<boolean> {
  const attempts = CONNECTIVITY_CHECK_URLS.filter((u) => u).map(async (url) => {
    const ctrl = new AbortController();
    const timer = setTimeout(() => ctrl.abort(), timeoutMs);
    try {
      await fetch(url, { mode: "no-cors", cache: "no-store", signal: ctrl.signal });
      return true;
    } finally {
      clearTimeout(timer);
    }
  });
  if (attempts.length === 0) return false;
  return Promise.any(attempts).catch(() => false);
}

/** The incumbent unless the best answers at least 75 ms faster. */
export function chooseAnswer<T extends { base: string; latency: number; degraded: boolean }>(answers: T[], active: string): T {
  const healthy = answers.filter((a) => !a.degraded);
  const pool = healthy.length > 0 ? healthy : answers;
  let best = pool[0]!;
  for (const a of pool) if (a.latency < best.latency) best = a;
  const incumbent = pool.find((a) => a.base === active);
  return incumbent && best.latency > incumbent.latency - SWITCH_MARGIN_MS ? incumbent : best;
}

function urlsIn(doc: Record<string, unknown>): string[] {
  const out: string[] = [];
  if (typeof doc.backendUrl === "string") out.push(doc.backendUrl);
  if (Array.isArray(doc.alternateBackendUrls)) for (const u of doc.alternateBackendUrls) if (typeof u === "string") out.push(u);
  return out;
}

export async function checkBackendReachability(timeoutMs = 5000): Promise<ReachabilityState> {
  publish({ ...current, state: "checking" });
  let attempts = API_BACKEND_CANDIDATES.length;
  const answers = (await Promise.all(API_BACKEND_CANDIDATES.map((b) => probe(b, timeoutMs)))).filter((a): a is Answer => a !== null);

  if (answers.length > 0) {
    const mirrors = rememberDiscoveredBackends(answers.flatMap((a) => urlsIn(a.doc)));
    if (mirrors.length > 0) {
      log.log(`Discovered ${mirrors.length} new backend mirror(s): ${mirrors.join(", ")} — probing now`);
      attempts += mirrors.length;
      const more = await Promise.all(mirrors.map((b) => probe(b, timeoutMs)));
      answers.push(...more.filter((a): a is Answer => a !== null));
    }
  }

  if (answers.length === 0) {
    const online = typeof navigator === "undefined" || navigator.onLine !== false;
    const state = online && (await connectivityAnswers(timeoutMs)) ? "backend-unreachable" : "offline";
    const next: ReachabilityState = { state, activeBackend: null, checkedAt: Date.now() };
    publish(next);
    log.warn(`No backend reachable — classified as ${state}`);
    return next;
  }

  const chosen = chooseAnswer(answers, API_BACKEND);
  const missed = attempts - answers.length;
  log.log(
    "Backend probe: " +
      answers.map((a) => `${a.base}=${Math.round(a.latency)}ms${a.degraded ? " (degraded)" : ""}`).join(", ") +
      (missed > 0 ? ` (${missed} did not answer)` : "") +
      ` → best is ${chosen.base}`,
  );
  try {
    if (localStorage.getItem(ACTIVE_BACKEND_KEY) !== chosen.base) localStorage.setItem(ACTIVE_BACKEND_KEY, chosen.base);
  } catch {
    /* storage unavailable: the choice holds for this page only */
  }
  if (chosen.base !== API_BACKEND) {
    log.warn(
      `Best backend (${chosen.base}) differs from the one this session loaded (${API_BACKEND}). Saved for next launch; a reload is required to use it now.`,
    );
  }
  const next: ReachabilityState = {
    state: chosen.degraded ? "degraded" : "ok",
    activeBackend: chosen.base,
    checks: chosen.doc.checks,
    checkedAt: Date.now(),
  };
  publish(next);
  return next;
}
