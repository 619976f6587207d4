// What the signed-in user is doing, told to the platform: the first running game (or a music
// track) every 30 s, plus the live match line the integrations produce, spaced and repeated.
// Main window inside the desktop host only; elsewhere every entry does nothing.
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { createLogger } from "../core/logger";
import { currentLabel, isDesktopHost } from "../host";
import type { DetectedGame } from "../host/commands";
import { setPlayingGame, type PlayingGame } from "./playingGame";

export { getPlayingGame, subscribePlayingGame, type PlayingGame } from "./playingGame";

export const GAME_DETECTION_KEY = "corvel-game-detection";
export const POLL_PERIOD_MS = 30_000;
export const MATCH_LINE_SPACING_MS = 15_000;
export const MATCH_LINE_REPEAT_MS = 60_000;

export type MatchLine = { details?: string; state?: string };

type Activity = { name: string; type: "playing" | "listening"; appId?: string; iconHash?: string | null };

const log = createLogger("ActivityDetection");
const activityUrl = () => `${API_ENDPOINTS.BASE_URL}/api/users/activity`;
// The bridge's clients load with the first poll.
const commands = () => import("../host/commands");

let pollTimer: ReturnType<typeof setInterval> | null = null;
// Bumped by every stop, so that a poll still waiting on the host or its post when detection
// stops cannot report or publish a game afterwards.
let run = 0;
let reported: Activity | null = null;
let line: MatchLine | null = null;
let lastSendAt = 0;
let spacingTimer: ReturnType<typeof setTimeout> | null = null;
let repeatTimer: ReturnType<typeof setInterval> | null = null;

function inMainWindow(): boolean {
  return isDesktopHost() && currentLabel() === "main";
}

function detectionOn(): boolean {
  try {
    return localStorage.getItem(GAME_DETECTION_KEY) !== "false";
  } catch {
    return true;
  }
}

const keyOf = (a: Activity | null) => (a ? `${a.type}:${a.name}` : "");

function post(a: Activity, withLine: MatchLine | null): Promise<unknown> {
  const playing = a.type === "playing";
  return apiFetch(activityUrl(), {
    method: "POST",
    body: {
      name: a.name,
      type: a.type,
      appId: a.appId ?? "",
      iconHash: a.iconHash ?? "",
      details: (playing && withLine?.details) || "",
      state: (playing && withLine?.state) || "",
    },
  });
}

function playingFrom(g: DetectedGame): PlayingGame {
  return { appId: g.id, name: g.name, iconHash: g.icon ?? null, coverHash: g.cover ?? null, steamAppId: g.steam_app_id ?? null };
}

function clearMatchLine(): void {
  line = null;
  if (spacingTimer) clearTimeout(spacingTimer);
  spacingTimer = null;
  if (repeatTimer) clearInterval(repeatTimer);
  repeatTimer = null;
}

async function poll(): Promise<void> {
  if (!detectionOn() || !inMainWindow()) return;
  const mine = run;
  try {
    const c = await commands();
    const games = await c.getRunningGames();
    if (mine !== run) return;
    let candidate: Activity | null = null;
    let first: DetectedGame | null = null;
    if (Array.isArray(games) && games.length > 0) {
      first = games[0]!;
      candidate = { name: first.name, type: "playing", appId: first.id, iconHash: first.icon };
    } else {
      const track = await c.getSpotifyTrack();
      if (mine !== run) return;
      if (track && typeof track.track === "string" && track.track !== "") candidate = { name: track.track, type: "listening" };
    }
    if (keyOf(candidate) === keyOf(reported)) return;
    if (candidate) {
      const before = reported;
      if (before) clearMatchLine();
      reported = candidate;
      lastSendAt = Date.now();
      await post(candidate, line);
      if (mine !== run) return;
      setPlayingGame(first ? playingFrom(first) : null);
      log.info(`[Activity] ${before ? "Changed →" : "Started"} ${candidate.type}: "${candidate.name}"`);
    } else {
      log.info(`[Activity] Stopped: "${reported!.name}"`);
      reported = null;
      clearMatchLine();
      setPlayingGame(null);
      await apiFetch(activityUrl(), { method: "DELETE" });
    }
  } catch (e) {
    // Forgotten, so the next poll that finds a game posts it again.
    reported = null;
    log.error("Poll error:", e);
  }
}

function matchLineSend(): void {
  spacingTimer = null;
  if (!reported || reported.type !== "playing") return;
  lastSendAt = Date.now();
  post(reported, line).catch((e) => log.debug("Match line not sent:", e));
}

/** Starts polling (an immediate poll, then every 30 s) unless it runs, detection is off or this is not the desktop main window. */
export function startActivityDetection(): void {
  if (pollTimer) return;
  if (!inMainWindow() || !detectionOn()) return;
  void poll();
  pollTimer = setInterval(() => void poll(), POLL_PERIOD_MS);
  log.debug("Activity detection started (games + Spotify)");
}

/** Stops polling, clears the match line and the playing game, and withdraws a reported activity without waiting. */
export function stopActivityDetection(): void {
  if (pollTimer) clearInterval(pollTimer);
  pollTimer = null;
  run++;
  clearMatchLine();
  setPlayingGame(null);
  if (reported) {
    reported = null;
    apiFetch(activityUrl(), { method: "DELETE" }).catch(() => {});
  }
  log.debug("Activity detection stopped");
}

/** The "Game Activity" switch: stores it, then starts or stops detection. */
export function setActivityDetectionEnabled(enabled: boolean): void {
  try {
    localStorage.setItem(GAME_DETECTION_KEY, enabled ? "true" : "false");
  } catch {
    // Storage refused: the switch still acts for this page.
  }
  if (enabled) startActivityDetection();
  else stopActivityDetection();
}

/**
 * Sets the live match line ({details, state}) shown with the playing activity, or clears it
 * with null. The live match status calls it on every status change; the integrations tab
 * clears it when the status feature goes off. A send goes out at least 15 s after the last
 * activity request (a pending send is not rescheduled and carries the newest line), and a set
 * line is sent again every 60 s. Clearing a set line sends one request with empty texts.
 */
export function setRichActivity(next: MatchLine | null): void {
  if (next?.details === line?.details && next?.state === line?.state) return;
  line = next ? { details: next.details, state: next.state } : null;
  if (!spacingTimer) {
    const wait = Math.max(0, MATCH_LINE_SPACING_MS - (Date.now() - lastSendAt));
    spacingTimer = setTimeout(matchLineSend, wait);
  }
  if (line && !repeatTimer) {
    repeatTimer = setInterval(() => {
      if (line && !spacingTimer) matchLineSend();
    }, MATCH_LINE_REPEAT_MS);
  } else if (!line && repeatTimer) {
    clearInterval(repeatTimer);
    repeatTimer = null;
  }
}

/** Back to the page-start state; for tests. */
export function resetActivityDetectionForTests(): void {
  stopActivityDetection();
  lastSendAt = 0;
}
