// The squad board: the user's own squad state goes to the call's members, at most one update
// per 250 ms and always the latest; theirs come back and fill the board of the current call.
import { callAdapter } from "../calls";
import { gameStateClear, gameStateUpdate, onGameStateUpdate, type GameStateUpdate } from "./gateway";
import { integrationStore, isFeatureOn, onIntegrationEvent, type SquadEntry, type SquadState } from "./integrationStore";

export const SQUAD_THROTTLE_MS = 250;

let unsent: { gameId: string; state: SquadState } | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;
// An update went out since the last clear: only then does the server need a clear.
let sent = false;

function flush(): void {
  timer = null;
  if (!unsent || !callAdapter.inCall()) return;
  gameStateUpdate(unsent.gameId, unsent.state);
  sent = true;
  unsent = null;
}

function queue(gameId: string, state: SquadState): void {
  unsent = { gameId, state };
  if (!timer) timer = setTimeout(flush, SQUAD_THROTTLE_MS);
}

/** Drops the unsent update and, when an update went out, tells the server to clear it. */
export function stopSharingSquadState(): void {
  unsent = null;
  if (timer) clearTimeout(timer);
  timer = null;
  if (sent) {
    sent = false;
    gameStateClear();
  }
}

function receive(u: GameStateUpdate): void {
  if (typeof u.userId !== "string" || !u.userId || typeof u.callId !== "string" || !u.callId) return;
  if (u.callId !== callAdapter.currentCallId()) return;
  const s = integrationStore.getState();
  const squad = s.squadCallId === u.callId ? { ...s.squad } : {};
  if (u.state && typeof u.state === "object" && typeof u.gameId === "string" && u.gameId) {
    squad[u.userId] = { gameId: u.gameId, state: u.state as SquadState };
  } else delete squad[u.userId];
  integrationStore.setState({ squad, squadCallId: u.callId });
}

// The call the board and the sent mark belong to; a change empties the board.
let lastCallId: string | null = null;

function callChanged(): void {
  const now = callAdapter.inCall() ? callAdapter.currentCallId() : null;
  if (now === lastCallId) return;
  lastCallId = now;
  integrationStore.setState({ squad: {}, squadCallId: now });
  // The server forgets a member's state when they leave; nothing to send.
  sent = false;
}

export function startSquadFeature(): () => void {
  lastCallId = callAdapter.inCall() ? callAdapter.currentCallId() : null;
  const offEvents = onIntegrationEvent((id, ev) => {
    if (ev.type === "squadState") {
      if (isFeatureOn(id, "squad") && callAdapter.inCall()) queue(id, ev.state);
    } else if (ev.type === "clear") stopSharingSquadState();
  });
  const offSocket = onGameStateUpdate(receive);
  const offCall = callAdapter.subscribe(callChanged);
  return () => {
    offEvents();
    offSocket();
    offCall();
    stopSharingSquadState();
  };
}

/** Sign-out: the next user never sees this user's board, and nothing of theirs stays queued. */
export function resetSquad(): void {
  unsent = null;
  if (timer) clearTimeout(timer);
  timer = null;
  sent = false;
  integrationStore.setState({ squad: {}, squadCallId: null });
}

export type SquadRow = { userId: string; name: string; avatarUrl: string | null; state: SquadState; self: boolean };

/** The board's rows: the user's own first (from a live match carrying a squad state), then each entry. */
export function squadRows(
  squad: Record<string, SquadEntry>,
  live: Record<string, { squad?: SquadState }>,
  me: { id: string; avatarUrl: string | null } | null,
  member: (userId: string) => { userName?: string | null; userAvatar?: string | null } | null,
): SquadRow[] {
  const rows: SquadRow[] = [];
  const own = Object.values(live).find((m) => m.squad)?.squad;
  if (own) rows.push({ userId: me?.id ?? "", name: "", avatarUrl: me?.avatarUrl || null, state: own, self: true });
  for (const [userId, entry] of Object.entries(squad)) {
    const v = member(userId);
    rows.push({ userId, name: v?.userName || "", avatarUrl: v?.userAvatar || null, state: entry.state, self: false });
  }
  return rows;
}

/** The health bar: width in percent and its colour. */
export function healthBar(health: number): { width: number; tone: "online" | "idle" | "danger" } {
  const width = Math.max(0, Math.min(100, health));
  return { width, tone: health > 50 ? "online" : health > 20 ? "idle" : "danger" };
}
