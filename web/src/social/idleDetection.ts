// This tab's idle report: idle after a while without input (sooner when hidden), active again
// on input. Silent while the user's own status is dnd or invisible.
import { apiFetch } from "../core/api/apiFetch";
import { API_BACKEND } from "../core/api/backends";
import { createLogger } from "../core/logger";
import { authState } from "../core/session/authState";
import { presenceIn, presenceState } from "./presenceState";

const log = createLogger("IdleDetection");

export const TICK_MS = 60_000;
export const KEEP_ALIVE_MS = 300_000;
export const HIDDEN_IDLE_MS = 120_000;
export const VISIBLE_IDLE_MS = 600_000;
const SESSION_KEY = "corvel:presenceSessionId";
const ACTIVITY_EVENTS = ["mousemove", "mousedown", "keydown", "touchstart", "scroll"] as const;

function randomBase36(n: number): string {
  const bytes = new Uint8Array(n);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => (b % 36).toString(36)).join("");
}

/** The tab's own id, kept for the life of the browser tab. */
export function presenceSessionId(): string {
  let id: string | null = null;
  try {
    id = sessionStorage.getItem(SESSION_KEY);
  } catch {
    // Storage may be unavailable; a fresh id per call is still a valid id.
  }
  if (!id) {
    id = `s_${Date.now().toString(36)}_${randomBase36(8)}`;
    try {
      sessionStorage.setItem(SESSION_KEY, id);
    } catch {
      // see above
    }
  }
  return id;
}

type Run = {
  userId: string;
  lastActivity: number;
  hiddenAt: number | null;
  idle: boolean;
  lastReport: number;
  timer: ReturnType<typeof setInterval>;
  onActivity: () => void;
  onVisibility: () => void;
};

let run: Run | null = null;

function ownStatus(userId: string): string | undefined {
  const entry = presenceIn(presenceState.getState(), userId);
  const own = entry?.statusType ?? authState.getState().user?.statusType;
  return typeof own === "string" ? own : undefined;
}

const quiet = (r: Run) => {
  const s = ownStatus(r.userId);
  return s === "dnd" || s === "invisible";
};

function report(r: Run, idle: boolean): void {
  r.lastReport = Date.now();
  void apiFetch(`${API_BACKEND}/api/users/status/activity`, { method: "PUT", body: { sessionId: presenceSessionId(), idle } }).catch((e: unknown) =>
    log.warn("Idle report failed:", e),
  );
}

function tick(r: Run): void {
  if (quiet(r) || r.idle) return;
  const now = Date.now();
  if (now - r.lastReport > KEEP_ALIVE_MS) report(r, false);
  const idle = r.hiddenAt !== null ? now - Math.max(r.lastActivity, r.hiddenAt) > HIDDEN_IDLE_MS : now - r.lastActivity > VISIBLE_IDLE_MS;
  if (idle) {
    r.idle = true;
    report(r, true);
  }
}

export function startIdleDetection(userId: string): void {
  stopIdleDetection(false);
  const now = Date.now();
  const r: Run = {
    userId,
    lastActivity: now,
    hiddenAt: document.visibilityState === "hidden" ? now : null,
    idle: false,
    lastReport: now,
    timer: setInterval(() => tick(r), TICK_MS),
    onActivity: () => {
      r.lastActivity = Date.now();
      if (r.idle && !quiet(r)) {
        r.idle = false;
        report(r, false);
      }
    },
    onVisibility: () => {
      if (document.visibilityState === "hidden") r.hiddenAt = Date.now();
      else {
        r.hiddenAt = null;
        r.onActivity();
      }
    },
  };
  for (const e of ACTIVITY_EVENTS) document.addEventListener(e, r.onActivity, { passive: true });
  document.addEventListener("visibilitychange", r.onVisibility);
  run = r;
}

/** Removes the listeners and the timer; the tab is reported idle on the way out. */
export function stopIdleDetection(reportIdle = true): void {
  const r = run;
  if (!r) return;
  run = null;
  clearInterval(r.timer);
  for (const e of ACTIVITY_EVENTS) document.removeEventListener(e, r.onActivity);
  document.removeEventListener("visibilitychange", r.onVisibility);
  if (reportIdle && r.userId) report(r, true);
}
