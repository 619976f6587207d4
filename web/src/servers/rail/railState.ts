// The rail's per-user lists in local storage and the layout they give, recomputed whenever
// the server list, the user or the lists change.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { createLogger } from "../../core/logger";
import { authState } from "../../core/session/authState";
import { serverStoreState } from "../serverStoreState";
import { evaluateRail, orderServers, type RailLayout, type RailMemory } from "./railOrder";

const log = createLogger("ServerList");

export const orderKey = (userId: string) => `serverOrder_${userId}`;
export const pinnedKey = (userId: string) => `pinnedServers_${userId}`;

function readList(key: string): string[] {
  try {
    const v: unknown = JSON.parse(localStorage.getItem(key) ?? "[]");
    return Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : [];
  } catch {
    return [];
  }
}

function writeList(key: string, list: string[], failure: string): void {
  try {
    localStorage.setItem(key, JSON.stringify(list));
  } catch (e) {
    log.error(failure, e);
  }
}

type RailFields = RailLayout & { userId: string | null; stored: string[]; pinned: string[] };
const EMPTY: RailFields = { userId: null, stored: [], pinned: [], rail: [], drawer: [] };

export const railState = createStore<RailFields>()(() => ({ ...EMPTY }));
let memory: RailMemory = null;

const userId = () => authState.getState().user?.id ?? null;

function evaluate(): void {
  const uid = userId();
  const s = serverStoreState.getState();
  let now = railState.getState();
  if (now.userId !== uid) {
    memory = null;
    now = { ...EMPTY, userId: uid, stored: uid ? readList(orderKey(uid)) : [], pinned: uid ? readList(pinnedKey(uid)) : [] };
  }
  // Before the session's server list arrives there is nothing to compare with.
  const loaded = s._bulkDataLastLoadedAt > 0;
  const ids = s.servers.map((x) => x.id);
  const r = evaluateRail(ids, now.stored, now.pinned, loaded ? memory : null);
  if (loaded) memory = r.memory;
  if (r.pinnedChanged && uid) writeList(pinnedKey(uid), r.pinned, "Failed to save pinned servers:");
  const same = now === railState.getState() && same2(now.rail, r.rail) && same2(now.drawer, r.drawer) && same2(now.pinned, r.pinned);
  if (!same) railState.setState({ ...now, pinned: r.pinned, rail: r.rail, drawer: r.drawer }, true);
}

const same2 = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((x, i) => x === b[i]);

/** Saves new lists and lays the rail out again. */
export function saveRail({ pinned, stored }: { pinned?: string[]; stored?: string[] }): void {
  const uid = railState.getState().userId;
  if (!uid) return;
  if (pinned) writeList(pinnedKey(uid), pinned, "Failed to save pinned servers:");
  if (stored) writeList(orderKey(uid), stored, "Failed to save server order:");
  railState.setState({ ...(pinned ? { pinned } : {}), ...(stored ? { stored } : {}) });
  evaluate();
}

let stop: (() => void) | null = null;
/** Follows the server store and the session; the wiring starts it once. */
export function startRailOrder(): () => void {
  if (stop) return stop;
  const offServers = serverStoreState.subscribe((n, b) => {
    if (n.servers !== b.servers || n._bulkDataLastLoadedAt !== b._bulkDataLastLoadedAt) evaluate();
  });
  const offUser = authState.subscribe((n, b) => {
    if (n.user?.id !== b.user?.id) evaluate();
  });
  evaluate();
  stop = () => {
    offServers();
    offUser();
    stop = null;
  };
  return stop;
}

export function resetRailState(): void {
  memory = null;
  railState.setState({ ...EMPTY }, true);
}

export const useRailLayout = () => useStore(railState);

/** The servers in the order the rail shows them, rail first, then the drawer. */
export function railOrder<S extends { id: string }>(servers: readonly S[]): S[] {
  return orderServers(servers, railState.getState());
}
