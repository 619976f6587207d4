// The game the user plays, as activity detection last saw it; read by the integrations, the
// recaps and the composer's invite item.
export type PlayingGame = {
  appId: string;
  name: string;
  iconHash: string | null;
  coverHash: string | null;
  steamAppId: string | null;
};

let playing: PlayingGame | null = null;
const listeners = new Set<() => void>();

export function getPlayingGame(): PlayingGame | null {
  return playing;
}

/** Calls back after every change of the playing game; returns the unsubscribe. */
export function subscribePlayingGame(fn: () => void): () => void {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

/** Activity detection's setter; listeners run only on a change. */
export function setPlayingGame(next: PlayingGame | null): void {
  if (samePlaying(playing, next)) return;
  playing = next;
  for (const fn of [...listeners]) fn();
}

function samePlaying(a: PlayingGame | null, b: PlayingGame | null): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  return a.appId === b.appId && a.name === b.name && a.iconHash === b.iconHash && a.coverHash === b.coverHash && a.steamAppId === b.steamAppId;
}
