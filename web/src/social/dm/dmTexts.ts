// The profile panel's time texts and the game dialog's entries.
import { t } from "@lingui/core/macro";
import { plural } from "@lingui/core/macro";
import { i18n } from "../../i18n";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

const timeOf = (v: string | number | null | undefined): number | null => {
  if (v === null || v === undefined || v === "") return null;
  const ms = typeof v === "number" ? v : Date.parse(v);
  return Number.isFinite(ms) ? ms : null;
};

/** "Last seen …", or "Offline" without a time. */
export function lastSeenText(lastSeen: string | number | null | undefined, now = Date.now()): string {
  const at = timeOf(lastSeen);
  if (at === null) return t`Offline`;
  const diff = Math.max(0, now - at);
  let when: string;
  if (diff < MINUTE) when = t`Just now`;
  else if (diff < HOUR) {
    const diffMinutes = Math.floor(diff / MINUTE);
    when = t`${diffMinutes}m ago`;
  } else if (diff < DAY) {
    const diffHours = Math.floor(diff / HOUR);
    when = t`${diffHours}h ago`;
  } else if (diff < 7 * DAY) {
    const diffDays = Math.floor(diff / DAY);
    when = t`${diffDays}d ago`;
  } else when = new Date(at).toLocaleDateString(i18n.locale || "en", { month: "short", day: "numeric" });
  return t`Last seen ${String(when)}`;
}

/** How long the current activity has run. */
export function elapsedText(startedAt: string | number | null | undefined, now = Date.now()): string | null {
  const at = timeOf(startedAt);
  if (at === null) return null;
  const diff = Math.max(0, now - at);
  if (diff < MINUTE) return t`Just started`;
  const mins = Math.floor(diff / MINUTE);
  if (mins < 60) return t`for ${mins}m`;
  const hrs = Math.floor(mins / 60);
  const m = mins % 60;
  return m ? t`for ${hrs}h ${m}m` : t`for ${hrs}h`;
}

/** A recent activity's length. */
export function durationText(ms: number): string {
  const total = Math.floor(Math.max(0, ms) / MINUTE);
  if (total < 1) return t`< 1m`;
  const h = Math.floor(total / 60);
  const m = total % 60;
  if (!h) return t`${m}m`;
  return m ? t`${h}h ${m}m` : t`${h}h`;
}

/** "Member since …" from the registration time, relative in the user's language. */
export function memberSinceText(registered: string | number | null | undefined, now = Date.now()): string {
  const at = timeOf(registered);
  if (at === null) return t`Recently joined`;
  const diff = at - now;
  const units: [Intl.RelativeTimeFormatUnit, number][] = [
    ["year", 365 * DAY],
    ["month", 30 * DAY],
    ["week", 7 * DAY],
    ["day", DAY],
    ["hour", HOUR],
    ["minute", MINUTE],
  ];
  const [unit, size] = units.find(([, size]) => Math.abs(diff) >= size) ?? ["second", 1000];
  const relative = new Intl.RelativeTimeFormat(i18n.locale || "en", { numeric: "auto" }).format(Math.round(diff / size), unit);
  return t`Member since ${String(relative)}`;
}

export type CatalogGame = {
  id: string;
  name: string;
  shortDescription?: string | null;
  iconUrl?: string | null;
  minPlayers?: number | null;
  maxPlayers?: number | null;
};

export type GameEntry = { solo: boolean; label: string | null };

const bound = (n: number | null | undefined): number | null => (typeof n === "number" && Number.isFinite(n) ? n : null);

/** The ways a game can be started with the peer: together (with its player count) and alone. */
export function gameEntries(g: Pick<CatalogGame, "minPlayers" | "maxPlayers">): GameEntry[] {
  const min = bound(g.minPlayers);
  const max = bound(g.maxPlayers);
  const out: GameEntry[] = [];
  if ((max ?? 2) >= 2 && (min ?? 2) <= 2) {
    let label: string | null = null;
    if (min !== null && max !== null) label = min === max ? plural(Number(min), { one: "# player", other: "# players" }) : t`${String(min)}–${String(max)} players`;
    out.push({ solo: false, label });
  }
  if (min === 1) out.push({ solo: true, label: t`SOLO` });
  return out;
}

export function filterGames<G extends CatalogGame>(games: readonly G[], query: string): G[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...games];
  return games.filter((g) => g.name.toLowerCase().includes(q) || (g.shortDescription ?? "").toLowerCase().includes(q));
}
