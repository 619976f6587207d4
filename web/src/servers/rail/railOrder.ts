// The rail's order as pure functions of the server ids and the user's two stored lists, so
// the component, the home page and the tests read one rule.

/** Servers the rail shows when the user has pinned nothing. */
export const RAIL_UNPINNED_COUNT = 4;

export type RailLayout = { rail: string[]; drawer: string[] };
/** What the rail showed at the previous evaluation; null before the first one. */
export type RailMemory = { ids: string[]; rail: string[] } | null;

/** Stored ids that still exist, in stored order, then every other server in store order. */
export function baseOrder(ids: readonly string[], stored: readonly string[]): string[] {
  const present = new Set(ids);
  const out: string[] = [];
  const taken = new Set<string>();
  for (const id of stored) {
    if (present.has(id) && !taken.has(id)) {
      out.push(id);
      taken.add(id);
    }
  }
  for (const id of ids) if (!taken.has(id)) {
    out.push(id);
    taken.add(id);
  }
  return out;
}

export function railLayout(ids: readonly string[], stored: readonly string[], pinned: readonly string[]): RailLayout {
  const base = baseOrder(ids, stored);
  const present = new Set(base);
  const pins = [...new Set(pinned)].filter((id) => present.has(id));
  if (pinned.length === 0) return { rail: base.slice(0, RAIL_UNPINNED_COUNT), drawer: base.slice(RAIL_UNPINNED_COUNT) };
  const onRail = new Set(pins);
  return { rail: pins, drawer: base.filter((id) => !onRail.has(id)) };
}

export type Evaluation = RailLayout & { pinned: string[]; pinnedChanged: boolean; memory: { ids: string[]; rail: string[] } };

/**
 * One evaluation: new servers (ids absent at the previous evaluation, never on the first)
 * go to the front of the pinned list; with nothing pinned, what the rail showed goes
 * behind them, so nothing moves into the drawer.
 */
export function evaluateRail(ids: readonly string[], stored: readonly string[], pinned: readonly string[], memory: RailMemory): Evaluation {
  let pins = [...pinned];
  let pinnedChanged = false;
  if (memory) {
    const before = new Set(memory.ids);
    const pinnedSet = new Set(pins);
    const fresh = ids.filter((id) => !before.has(id) && !pinnedSet.has(id));
    if (fresh.length) {
      const present = new Set(ids);
      const behind = pins.length ? pins : memory.rail.filter((id) => present.has(id) && !fresh.includes(id));
      pins = [...fresh, ...behind];
      pinnedChanged = true;
    }
  }
  const layout = railLayout(ids, stored, pins);
  return { ...layout, pinned: pins, pinnedChanged, memory: { ids: [...ids], rail: layout.rail } };
}

/** The index an icon lands at when dropped in the rail's gap `gap` (0 = above the first). */
export function dropIndex(from: number, gap: number): number {
  return from >= 0 && gap > from ? gap - 1 : gap;
}

/** A rail icon dropped in a rail gap: the new pinned list and the new stored order. */
export function moveInRail(layout: RailLayout, id: string, gap: number): { pinned: string[]; stored: string[] } | null {
  const from = layout.rail.indexOf(id);
  if (from < 0) return null;
  const rail = layout.rail.filter((x) => x !== id);
  const at = Math.max(0, Math.min(dropIndex(from, gap), rail.length));
  rail.splice(at, 0, id);
  return { pinned: rail, stored: [...rail, ...layout.drawer] };
}

/** A drawer server dropped in a rail gap; the rail as shown is the pinned list it joins. */
export function pinAt(layout: RailLayout, id: string, index: number): string[] {
  const rail = layout.rail.filter((x) => x !== id);
  rail.splice(Math.max(0, Math.min(index, rail.length)), 0, id);
  return rail;
}

/** A rail icon dropped on the drawer button, or "Move to drawer". */
export function unpin(layout: RailLayout, id: string): string[] {
  return layout.rail.filter((x) => x !== id);
}

/** Stored server ids, rail first: the order other screens show servers in. */
export function orderServers<S extends { id: string }>(servers: readonly S[], layout: RailLayout): S[] {
  const rank = new Map([...layout.rail, ...layout.drawer].map((id, i) => [id, i]));
  return [...servers].sort((a, b) => (rank.get(a.id) ?? Infinity) - (rank.get(b.id) ?? Infinity));
}

export type ServerDrag = { serverId: string; fromDrawer: boolean };
export const RAIL_DRAG_TYPE = "application/x-corvel-server";

/**
 * Reads a drop. Drops come from other programs too, so anything unreadable, or naming a
 * server the stores do not know, is nothing.
 */
export function readServerDrag(get: (type: string) => string, known: (id: string) => boolean): ServerDrag | null {
  const parse = (type: string): Record<string, unknown> | null => {
    try {
      const raw = get(type);
      if (!raw) return null;
      const v: unknown = JSON.parse(raw);
      return v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
    } catch {
      return null;
    }
  };
  const rail = parse(RAIL_DRAG_TYPE);
  if (rail && typeof rail.serverId === "string" && known(rail.serverId)) return { serverId: rail.serverId, fromDrawer: false };
  const drawer = parse("application/json");
  if (drawer && drawer.fromDrawer === true && typeof drawer.serverId === "string" && known(drawer.serverId)) return { serverId: drawer.serverId, fromDrawer: true };
  return null;
}
