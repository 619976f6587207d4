// Skeleton rows shown while history loads. Their shapes come from a seeded generator, so a
// list that re-renders draws the same skeleton instead of flickering between shapes.

export type PlaceholderRow = {
  nameWidth: number;
  /** Percent of the row's width, one per line. */
  lineWidths: number[];
  media: { width: number; height: number } | null;
};

export const PLACEHOLDER_ROWS = 12;
export const TOP_OFFSET = 100;
export const BOTTOM_OFFSET = 200;

const MODULUS = 2_147_483_647;

/** The minimal standard generator: values in (0, 1). */
export function minimalStandard(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 16807) % MODULUS;
    return state / MODULUS;
  };
}

function row(index: number, offset: number): PlaceholderRow {
  const r = minimalStandard(index + 1 + offset);
  const nameWidth = 60 + Math.floor(r() * 80);
  const lines = 1 + Math.floor(r() * 3);
  const hasMedia = r() > 0.8;
  const lineWidths = Array.from({ length: lines }, () => 40 + Math.floor(r() * 55));
  const media = hasMedia ? { width: 140 + Math.floor(r() * 200), height: 80 + Math.floor(r() * 120) } : null;
  return { nameWidth, lineWidths, media };
}

const cache = new Map<string, readonly PlaceholderRow[]>();

/** `count` rows seeded from `offset`; the same list (the same objects) for the same arguments. */
export function placeholderRows(count: number = PLACEHOLDER_ROWS, offset = 0): readonly PlaceholderRow[] {
  const key = `${count}:${offset}`;
  let rows = cache.get(key);
  if (!rows) {
    rows = Array.from({ length: count }, (_, i) => row(i, offset));
    cache.set(key, rows);
  }
  return rows;
}
