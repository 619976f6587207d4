// The check every event from an integration module passes before the client acts on it. A
// module is outside code: anything it sends is bounded here or dropped.
import type { IntegrationEvent, MatchRecap, SquadState } from "./integrationStore";

type Obj = Record<string, unknown>;

const isObject = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
/** At most `max` UTF-16 code units; empty allowed. */
const text = (v: unknown, max: number): v is string => typeof v === "string" && v.length <= max;
const num = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v) && Math.abs(v) < 10_000_000;
const bool = (v: unknown): v is boolean => typeof v === "boolean";

const SQUAD_NUMBERS = ["health", "armor", "money", "equipValue", "roundKills", "kills", "assists", "deaths"] as const;
const RECAP_NUMBERS = ["myScore", "theirScore", "kills", "assists", "deaths", "mvps", "score", "headshotPct", "rounds", "durationSec"] as const;
const RESULTS = new Set(["win", "loss", "tie", "unknown"]);

function squadState(v: unknown): v is SquadState {
  return isObject(v) && text(v.team, 8) && text(v.map, 64) && bool(v.alive) && bool(v.helmet) && SQUAD_NUMBERS.every((k) => num(v[k]));
}

function matchRecap(v: unknown): v is MatchRecap {
  return (
    isObject(v) &&
    text(v.map, 64) &&
    text(v.mapLabel, 64) &&
    text(v.mode, 32) &&
    text(v.modeLabel, 32) &&
    text(v.team, 8) &&
    typeof v.result === "string" &&
    RESULTS.has(v.result) &&
    RECAP_NUMBERS.every((k) => num(v[k]))
  );
}

/** The checked event, or null. Unlisted fields are dropped, except inside a squad state or recap. */
export function checkIntegrationEvent(raw: unknown): IntegrationEvent | null {
  if (!isObject(raw)) return null;
  switch (raw.type) {
    case "matchStart":
      return text(raw.map, 64) && text(raw.mode, 32) ? { type: "matchStart", map: raw.map, mode: raw.mode } : null;
    case "status":
      return text(raw.details, 128) && text(raw.state, 128) ? { type: "status", details: raw.details, state: raw.state } : null;
    case "clear":
      return { type: "clear" };
    case "roundPhase":
      return text(raw.phase, 16) && num(raw.round) ? { type: "roundPhase", phase: raw.phase, round: raw.round } : null;
    case "death":
      return num(raw.round) ? { type: "death", round: raw.round } : null;
    case "squadState":
      return squadState(raw.state) ? { type: "squadState", state: raw.state } : null;
    case "matchEnd":
      return matchRecap(raw.recap) ? { type: "matchEnd", recap: raw.recap } : null;
    default:
      return null;
  }
}
