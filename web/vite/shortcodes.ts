import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import type { Plugin } from "vite";

// Emoji shortcodes come from the same emoji data set as the pickers; the tables are built
// when the client is, so they follow the pinned data package.
type EmojiData = {
  emojis: Record<string, { skins: { native: string }[] }>;
  aliases: Record<string, string>;
};

export function shortcodeTables(root: string): { names: Record<string, string>; tones: Record<string, string[]> } {
  const file = resolve(root, "node_modules/@emoji-mart/data/sets/15/native.json");
  const data = JSON.parse(readFileSync(file, "utf8")) as EmojiData;
  const names: Record<string, string> = {};
  const tones: Record<string, string[]> = {};
  const add = (name: string, id: string) => {
    const e = data.emojis[id];
    if (!e || !e.skins[0]) return;
    names[name] = e.skins[0].native;
    if (e.skins.length >= 6) tones[name] = e.skins.slice(1, 6).map((s) => s.native);
  };
  for (const id of Object.keys(data.emojis)) add(id, id);
  for (const [alias, id] of Object.entries(data.aliases)) add(alias, id);
  return { names, tones };
}

const ID = "virtual:corvel-shortcodes";

export function shortcodes(root: string): Plugin {
  return {
    name: "corvel-shortcodes",
    resolveId: (id) => (id === ID ? "\0" + ID : undefined),
    load: (id) => {
      if (id !== "\0" + ID) return undefined;
      const { names, tones } = shortcodeTables(root);
      return `export const SHORTCODES = ${JSON.stringify(names)};\nexport const SKIN_TONES = ${JSON.stringify(tones)};`;
    },
  };
}
