// The standard emoji: names, keywords, aliases, categories and skins from the emoji data set,
// limited to the emoji the sprite atlas holds. Loaded on first need, in its own chunk.
import { atlasCell, toneCells } from "../../ui/emoji/emojiAtlas";

export type CategoryId = "people" | "nature" | "foods" | "activity" | "places" | "objects" | "symbols" | "flags";

export type StandardEmoji = {
  /** The data set's id, e.g. "+1". */
  id: string;
  name: string;
  keywords: string[];
  /** Other ids that name it (only those of at most 20 characters). */
  aliases: string[];
  /** Code-point key of the plain form, e.g. "1f44d". */
  key: string;
  native: string;
  /** Tone 1 to 5 variants when the emoji is toneable. */
  tones: { key: string; native: string }[] | null;
  category: CategoryId;
  cell: number;
  toneCells: number[] | null;
};

export type EmojiData = {
  categories: { id: CategoryId; emojis: StandardEmoji[] }[];
  byId: Map<string, StandardEmoji>;
};

type RawEmoji = { id: string; name: string; keywords?: string[]; skins: { unified: string; native: string }[] };
type RawSet = { categories: { id: string; emojis: string[] }[]; emojis: Record<string, RawEmoji>; aliases?: Record<string, string> };

const MAX_ALIAS = 20;

/** Builds the list from a raw data set (exported for tests). */
export function buildEmojiData(raw: RawSet): EmojiData {
  const aliases = new Map<string, string[]>();
  for (const [alias, id] of Object.entries(raw.aliases ?? {})) {
    if (alias.length > MAX_ALIAS) continue;
    const list = aliases.get(id) ?? [];
    list.push(alias);
    aliases.set(id, list);
  }
  const byId = new Map<string, StandardEmoji>();
  const categories = raw.categories.map((c) => {
    const emojis: StandardEmoji[] = [];
    for (const id of c.emojis) {
      const e = raw.emojis[id];
      const plain = e?.skins[0];
      if (!e || !plain) continue;
      const cell = atlasCell(plain.unified);
      if (cell < 0) continue;
      const toneable = e.skins.length === 6;
      const item: StandardEmoji = {
        id,
        name: e.name,
        keywords: e.keywords ?? [],
        aliases: aliases.get(id) ?? [],
        key: plain.unified,
        native: plain.native,
        tones: toneable ? e.skins.slice(1).map((s) => ({ key: s.unified, native: s.native })) : null,
        category: c.id as CategoryId,
        cell,
        toneCells: toneable ? toneCells(plain.unified) : null,
      };
      emojis.push(item);
      byId.set(id, item);
    }
    return { id: c.id as CategoryId, emojis };
  });
  return { categories, byId };
}

let loaded: EmojiData | null = null;
let loading: Promise<EmojiData> | null = null;

export function loadEmojiData(): Promise<EmojiData> {
  if (loaded) return Promise.resolve(loaded);
  loading ??= import("@emoji-mart/data/sets/15/native.json")
    .then((m) => {
      loaded = buildEmojiData((m.default ?? m) as unknown as RawSet);
      return loaded;
    })
    .catch((e: unknown) => {
      loading = null;
      throw e;
    });
  return loading;
}

export function emojiDataNow(): EmojiData | null {
  return loaded;
}

/** The character to insert for a tone (0 = default); untoneable emoji ignore it. */
export function emojiText(e: StandardEmoji, tone: number): string {
  return tone >= 1 && tone <= 5 && e.tones ? (e.tones[tone - 1]?.native ?? e.native) : e.native;
}

/** Which atlas and cell draw the emoji in a tone; a missing tone cell falls back to the plain one. */
export function emojiCell(e: StandardEmoji, tone: number): { tones: boolean; cell: number } {
  const c = tone >= 1 && tone <= 5 ? e.toneCells?.[tone - 1] : undefined;
  return c !== undefined && c >= 0 ? { tones: true, cell: c } : { tones: false, cell: e.cell };
}
