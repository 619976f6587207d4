// Match recaps: when a match ends, the card goes to the remembered conversation after a
// 10-second chance to undo, or the share dialog asks where it should go.
import { toast } from "sonner";
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { apiErrorMessage } from "../core/api/apiError";
import { createLogger } from "../core/logger";
import { t } from "@lingui/core/macro";
import { integrationStore, isFeatureOn, onIntegrationEvent, type MatchRecap, type PendingRecap } from "./integrationStore";
import { getPlayingGame, subscribePlayingGame, type PlayingGame } from "./playingGame";

const log = createLogger("GameRecaps");

export type RecapDestination =
  | { kind: "dm"; userId: string; label: string; avatarUrl: string | null }
  | { kind: "channel"; serverId: string; channelId: string; label: string; serverName: string };

export type RecapGame = PendingRecap["game"];

export const destinationKey = (d: RecapDestination) => (d.kind === "dm" ? `dm:${d.userId}` : `ch:${d.channelId}`);

export function destinationLabel(d: RecapDestination): string {
  return d.kind === "dm" ? d.label : `#${d.label} · ${d.serverName}`;
}

const storageKey = (integrationId: string) => `corvel-recap-destination:${integrationId}`;

const str = (v: unknown): v is string => typeof v === "string";

function readDestination(v: unknown): RecapDestination | null {
  if (!v || typeof v !== "object") return null;
  const o = v as Record<string, unknown>;
  if (o.kind === "dm" && str(o.userId) && o.userId && str(o.label)) {
    return { kind: "dm", userId: o.userId, label: o.label, avatarUrl: str(o.avatarUrl) ? o.avatarUrl : null };
  }
  if (o.kind === "channel" && str(o.serverId) && o.serverId && str(o.channelId) && o.channelId && str(o.label) && str(o.serverName)) {
    return { kind: "channel", serverId: o.serverId, channelId: o.channelId, label: o.label, serverName: o.serverName };
  }
  return null;
}

export function getRememberedDestination(integrationId: string): RecapDestination | null {
  try {
    const raw = localStorage.getItem(storageKey(integrationId));
    return raw === null ? null : readDestination(JSON.parse(raw));
  } catch {
    return null;
  }
}

export function rememberDestination(integrationId: string, destination?: RecapDestination | null): void {
  try {
    if (destination) localStorage.setItem(storageKey(integrationId), JSON.stringify(destination));
    else localStorage.removeItem(storageKey(integrationId));
  } catch {
    // storage blocked: the dialog asks next time
  }
}

export function recapBody(recap: MatchRecap, game: RecapGame) {
  return {
    appId: game.appId,
    steamAppId: game.steamAppId ?? "",
    coverHash: game.coverHash ?? "",
    map: recap.map,
    mapLabel: recap.mapLabel,
    mode: recap.mode,
    modeLabel: recap.modeLabel,
    result: recap.result,
    myScore: recap.myScore,
    theirScore: recap.theirScore,
    kills: recap.kills,
    assists: recap.assists,
    deaths: recap.deaths,
    mvps: recap.mvps,
    headshotPct: recap.headshotPct,
    rounds: recap.rounds,
    durationSec: recap.durationSec,
  };
}

/** One message to the destination with the given extra field; empty content and a fresh nonce. */
export async function sendGameMessage(destination: RecapDestination, field: Record<string, unknown>): Promise<void> {
  const where =
    destination.kind === "dm"
      ? { isDirect: true, receiverId: destination.userId }
      : { serverId: destination.serverId, channelId: destination.channelId };
  await apiFetch(API_ENDPOINTS.SEND_MESSAGE, { method: "POST", body: { ...where, content: "", nonce: crypto.randomUUID(), ...field } });
}

export function postRecap(destination: RecapDestination, { recap, game }: { recap: MatchRecap; game: RecapGame }): Promise<void> {
  return sendGameMessage(destination, { gameRecap: recapBody(recap, game) });
}

const gameOf = (g: PlayingGame): RecapGame => ({
  appId: g.appId,
  name: g.name,
  steamAppId: g.steamAppId,
  coverHash: g.coverHash,
  iconHash: g.iconHash,
});

const listedBy = (steamAppId: string | null): string[] =>
  steamAppId ? integrationStore.getState().registry.filter((m) => m.match?.steamAppIds?.includes(steamAppId)).map((m) => m.id) : [];

let lastOnRecord: { integrationIds: string[]; game: RecapGame } | null = null;

function noteDetectedGame(): void {
  const g = getPlayingGame();
  if (!g?.steamAppId) return;
  const ids = listedBy(g.steamAppId);
  if (ids.length) lastOnRecord = { integrationIds: ids, game: gameOf(g) };
}

/** The detected game when this integration lists it, else the last one on record for it. */
export function recapGame(integrationId: string): RecapGame | null {
  const g = getPlayingGame();
  const entry = integrationStore.getState().registry.find((m) => m.id === integrationId);
  if (g?.steamAppId && entry?.match?.steamAppIds?.includes(g.steamAppId)) return gameOf(g);
  if (lastOnRecord?.integrationIds.includes(integrationId)) return lastOnRecord.game;
  return null;
}

type WaitingShare = { cancelled: boolean; timer?: ReturnType<typeof setTimeout>; toastId?: string | number };

// Without an id the toaster closes every toast.
const closeToast = (share: WaitingShare): void => {
  if (share.toastId !== undefined) toast.dismiss(share.toastId);
};

// Automatic shares waiting out their undo time; a sign-out cancels them.
const waiting = new Set<WaitingShare>();

export const UNDO_MS = 10_000;

const failureText = (e: unknown) => apiErrorMessage(e, t`Couldn't share your match.`);

function shareAutomatically(destination: RecapDestination, recap: MatchRecap, game: RecapGame): void {
  const where = destinationLabel(destination);
  const share: WaitingShare = { cancelled: false };
  const undo = () => {
    // The timer reads the flag; nothing else is undone.
    share.cancelled = true;
    closeToast(share);
  };
  share.toastId = toast(t`Sharing your match to ${where}`, {
    duration: UNDO_MS,
    action: { label: t`Undo`, onClick: undo },
  });
  share.timer = setTimeout(() => {
    waiting.delete(share);
    if (share.cancelled) return;
    closeToast(share);
    postRecap(destination, { recap, game }).then(
      () => toast.success(t`Match shared to ${where}`),
      (e: unknown) => toast.error(failureText(e)),
    );
  }, UNDO_MS);
  waiting.add(share);
}

function matchEnded(id: string, recap: MatchRecap): void {
  log.info(`${id}: match ended`, recap);
  if (!isFeatureOn(id, "recaps")) {
    log.info(`${id}: recaps are off — no card`);
    return;
  }
  const game = recapGame(id);
  if (!game) {
    log.warn(`${id}: match ended but no game is on record — no card`);
    return;
  }
  const destination = getRememberedDestination(id);
  if (destination) shareAutomatically(destination, recap, game);
  else integrationStore.setState({ pendingRecap: { integrationId: id, recap, game } });
}

export function startRecapsFeature(): () => void {
  lastOnRecord = null;
  noteDetectedGame();
  const offGame = subscribePlayingGame(noteDetectedGame);
  const offEvents = onIntegrationEvent((id, ev) => {
    if (ev.type === "matchEnd") matchEnded(id, ev.recap);
  });
  return () => {
    offGame();
    offEvents();
  };
}

/** Sign-out: the next user is never offered or sent this user's match. */
export function resetRecaps(): void {
  for (const share of waiting) {
    share.cancelled = true;
    clearTimeout(share.timer);
    closeToast(share);
  }
  waiting.clear();
  integrationStore.setState({ pendingRecap: null });
}
