// Suggestions while typing: which trigger stands before the caret, the options for it in
// fuzzy order, and what choosing one does to the text.
import { t } from "@lingui/core/macro";
import { matchSorter } from "match-sorter";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { withQuery, withSegments } from "../../core/api/paths";
import type { CustomEmoji, FriendEntry } from "./composerHooks";
import { slashCommands } from "./slashCommands";

export type SuggestionType = "mention" | "channel" | "voice-channel" | "emoji" | "command";

export type SuggestionOption = {
  key: string;
  label: string;
  description?: string;
  /** Avatar URL, role colour, emoji character or image URL, as `iconKind` says. */
  icon?: string;
  iconKind?: "avatar" | "color" | "emoji" | "image";
  displayText: string;
  actualText?: string;
  group: string;
};

export type Trigger = { type: SuggestionType; query: string; start: number };

// First match wins; `#!` before `#`. Every trigger but `/` stands at the start or after white space.
const TRIGGERS: readonly [SuggestionType, RegExp][] = [
  ["command", /^()\/(\S*)$/],
  ["emoji", /(^|\s):([A-Za-z0-9_+-]{2,})$/],
  ["voice-channel", /(^|\s)#!([A-Za-z0-9_-]{0,32})$/],
  ["channel", /(^|\s)#([A-Za-z0-9_-]{0,32})$/],
  ["mention", /(^|\s)@([A-Za-z0-9_]{0,32})$/],
];

/** The trigger ending at the caret, given the text before it. */
export function detectTrigger(before: string): Trigger | null {
  for (const [type, re] of TRIGGERS) {
    const m = re.exec(before);
    if (m) return { type, query: m[2] ?? "", start: m.index + (m[1]?.length ?? 0) };
  }
  return null;
}

/** Replaces trigger-to-caret by the option's text and a space; the caret goes after it. */
export function insertOption(text: string, caret: number, start: number, option: SuggestionOption): { text: string; caret: number } {
  const insert = `${option.actualText ?? option.displayText} `;
  return { text: text.slice(0, start) + insert + text.slice(caret), caret: start + insert.length };
}

/** Fuzzy order: equal, starts with, word starts with, contains, acronym, in order. */
export function rank<T>(items: readonly T[], query: string, keys: readonly ((item: T) => string | string[])[]): T[] {
  if (!query) return [...items];
  return matchSorter(items as T[], query, { keys: keys as ((item: T) => string | string[])[] });
}

/** The label split into parts, the matched part bold. */
export function highlight(label: string, query: string): { text: string; bold: boolean }[] {
  if (!query) return [{ text: label, bold: false }];
  const at = label.toLowerCase().indexOf(query.toLowerCase());
  if (at >= 0) {
    return [
      { text: label.slice(0, at), bold: false },
      { text: label.slice(at, at + query.length), bold: true },
      { text: label.slice(at + query.length), bold: false },
    ].filter((p) => p.text);
  }
  // Characters in order.
  const parts: { text: string; bold: boolean }[] = [];
  let qi = 0;
  const q = query.toLowerCase();
  for (const ch of label) {
    const bold = qi < q.length && ch.toLowerCase() === q[qi];
    if (bold) qi++;
    const last = parts[parts.length - 1];
    if (last && last.bold === bold) last.text += ch;
    else parts.push({ text: ch, bold });
  }
  return parts;
}

// --- Commands ---

export function commandOptions(query: string, inServer: boolean): SuggestionOption[] {
  const list = rank(slashCommands(inServer), query, [(c) => c.name, (c) => c.description]).slice(0, 10);
  const group = t`Commands`;
  return list.map((c) => ({ key: `command:${c.name}`, label: `/${c.name}`, description: c.description, displayText: `/${c.name}`, group }));
}

// --- Channels ---

export type ChannelLike = { id: string; name?: string; type?: string; topic?: string; description?: string };
const TEXT_KINDS = new Set(["text", "announcement", "task", "calendar"]);
const VOICE_KINDS = new Set(["voice", "video", "stage"]);

export function channelOptions(query: string, channels: readonly ChannelLike[], voice: boolean): SuggestionOption[] {
  const kinds = voice ? VOICE_KINDS : TEXT_KINDS;
  const fitting = channels.filter((c) => kinds.has(c.type ?? "text"));
  const group = voice ? t`Voice channels` : t`Channels`;
  return rank(fitting, query, [(c) => c.name ?? ""]).map((c) => ({
    key: `channel:${c.id}`,
    label: c.name ?? c.id,
    description: voice ? undefined : (c.topic ?? c.description) || undefined,
    displayText: `#${c.name ?? c.id}`,
    actualText: `<#${c.id}>`,
    group,
  }));
}

// --- Mentions ---

export type RoleLike = { id: string; name?: string; color?: string };

export function roleOptions(query: string, roles: readonly RoleLike[]): SuggestionOption[] {
  const group = t`Roles`;
  const list = rank(roles, query, [(r) => r.name ?? ""]);
  return (query ? list.slice(0, 10) : list).map((r) => ({
    key: `role:${r.id}`,
    label: `@${r.name ?? r.id}`,
    icon: r.color,
    iconKind: "color" as const,
    displayText: `@${r.name ?? r.id}`,
    actualText: `<@&${r.id}>`,
    group,
  }));
}

export type MemberHit = { userId?: string; id?: string; username?: string; name?: string; avatarUrl?: string };

export function memberOptions(members: readonly MemberHit[]): SuggestionOption[] {
  const group = t`Members`;
  const out: SuggestionOption[] = [];
  for (const m of members.slice(0, 8)) {
    const id = m.userId ?? m.id;
    if (!id) continue;
    const label = m.name || m.username || id;
    out.push({ key: `mention:${id}`, label, description: m.username, icon: m.avatarUrl, iconKind: "avatar", displayText: `@${m.username ?? label}`, actualText: `<@${id}>`, group });
  }
  return out;
}

export function friendOptions(query: string, friends: readonly FriendEntry[]): SuggestionOption[] {
  const group = t`Friends`;
  return rank(friends, query, [(f) => f.username, (f) => f.name ?? ""])
    .slice(0, 10)
    .map((f) => ({
      key: `mention:${f.id}`,
      label: f.name || f.username,
      description: f.username,
      icon: f.avatarUrl ?? undefined,
      iconKind: "avatar" as const,
      displayText: `@${f.username}`,
      actualText: `<@${f.id}>`,
      group,
    }));
}

/** The member search; its failure is the caller's to handle (the list closes). */
export async function searchMembers(serverId: string, search: string, signal?: AbortSignal): Promise<MemberHit[]> {
  const url = withQuery(withSegments(API_ENDPOINTS.SERVER_MEMBERS_CACHED, serverId, "members"), { search, limit: 8, page: 1 });
  const res = await apiFetch<{ data?: { members?: MemberHit[] } }>(url, { signal });
  const members = res?.data?.members;
  if (!Array.isArray(members)) throw new Error("No member list");
  return members;
}

// --- Emoji ---

export type EmojiEntry = { id: string; name: string; keywords: string[]; native: string };

export const FRECENT_KEY = "corvel:emoji:frecent";

export function readFrecent(): Record<string, number> {
  try {
    const v: unknown = JSON.parse(localStorage.getItem(FRECENT_KEY) ?? "{}");
    if (!v || typeof v !== "object" || Array.isArray(v)) return {};
    return Object.fromEntries(Object.entries(v as Record<string, unknown>).filter((e): e is [string, number] => typeof e[1] === "number" && e[1] > 0));
  } catch {
    return {};
  }
}

export function bumpFrecent(id: string): void {
  const all = readFrecent();
  all[id] = (all[id] ?? 0) + 1;
  try {
    localStorage.setItem(FRECENT_KEY, JSON.stringify(all));
  } catch {
    // A full storage only loses the count.
  }
}

// Matched while the data set loads.
export const COMMON_EMOJI: readonly EmojiEntry[] = [
  ["+1", "Thumbs Up", "thumbsup yes like", "👍"],
  ["heart", "Red Heart", "love like", "❤️"],
  ["joy", "Face with Tears of Joy", "laugh lol", "😂"],
  ["smile", "Grinning Face with Smiling Eyes", "happy", "😄"],
  ["sob", "Loudly Crying Face", "sad cry", "😭"],
  ["fire", "Fire", "hot flame lit", "🔥"],
  ["tada", "Party Popper", "party celebrate", "🎉"],
  ["thinking_face", "Thinking Face", "hmm think", "🤔"],
  ["eyes", "Eyes", "look see", "👀"],
  ["pray", "Folded Hands", "please thanks", "🙏"],
  ["ok_hand", "OK Hand", "perfect fine", "👌"],
  ["clap", "Clapping Hands", "applause praise", "👏"],
  ["100", "Hundred Points", "perfect score", "💯"],
  ["rocket", "Rocket", "launch ship", "🚀"],
  ["wave", "Waving Hand", "hello bye", "👋"],
  ["sunglasses", "Smiling Face with Sunglasses", "cool", "😎"],
  ["heart_eyes", "Smiling Face with Heart-Eyes", "love crush", "😍"],
  ["laughing", "Grinning Squinting Face", "lol haha", "😆"],
  ["white_check_mark", "Check Mark Button", "done yes", "✅"],
  ["sparkles", "Sparkles", "shiny new", "✨"],
].map(([id, name, words, native]) => ({ id: id!, name: name!, keywords: words!.split(" "), native: native! }));

type DataSet = { emojis: Record<string, { id: string; name: string; keywords?: string[]; skins: { native: string }[] }> };

let index: EmojiEntry[] | null = null;
let loading: Promise<EmojiEntry[]> | null = null;

/** The standard emoji index once loaded, else null (the loading starts on the first ask). */
export function emojiIndex(onLoaded?: () => void): EmojiEntry[] | null {
  if (index) return index;
  loading ??= import("@emoji-mart/data/sets/15/native.json").then((mod) => {
    const data = ((mod as { default?: DataSet }).default ?? mod) as DataSet;
    index = Object.values(data.emojis).map((e) => ({ id: e.id, name: e.name, keywords: e.keywords ?? [], native: e.skins[0]?.native ?? "" }));
    return index;
  });
  if (onLoaded) void loading.then(onLoaded, () => {});
  return null;
}

/** Standard emoji for a query: at most 20, used ones first by count, as "Frequently Used". */
export function standardEmojiOptions(query: string, list: readonly EmojiEntry[], frecent: Record<string, number>): SuggestionOption[] {
  const hits = rank(list, query, [(e) => e.id, (e) => e.name, (e) => e.keywords]).slice(0, 20);
  const ordered = hits.map((e, i) => ({ e, i })).sort((a, b) => (frecent[b.e.id] ?? 0) - (frecent[a.e.id] ?? 0) || a.i - b.i);
  const used = t`Frequently Used`;
  const rest = t`Emoji`;
  return ordered.map(({ e }) => ({
    key: `emoji:${e.id}`,
    label: `:${e.id}:`,
    description: e.name,
    icon: e.native,
    iconKind: "emoji" as const,
    displayText: `:${e.id}:`,
    actualText: e.native,
    group: frecent[e.id] ? used : rest,
  }));
}

export function customEmojiOptions(query: string, list: readonly CustomEmoji[], kind: "personal" | "custom", group: string): SuggestionOption[] {
  return rank(list, query, [(e) => e.name])
    .slice(0, 10)
    .map((e) => ({
      key: `${kind === "personal" ? "personal-emoji" : "custom-emoji"}:${e.id}`,
      label: `:${e.name}:`,
      icon: e.url,
      iconKind: "image" as const,
      displayText: `:${e.name}:`,
      actualText: `<${e.animated ? "a" : ""}:${e.name}:${e.id}>`,
      group,
    }));
}

export type EmojiSources = { personal: readonly CustomEmoji[]; server: readonly CustomEmoji[]; other: readonly CustomEmoji[]; standard: readonly EmojiEntry[] | null };

export function emojiOptions(query: string, sources: EmojiSources, frecent: Record<string, number>): SuggestionOption[] {
  return [
    ...customEmojiOptions(query, sources.personal, "personal", t`Your Emoji`),
    ...customEmojiOptions(query, sources.server, "custom", t`Custom Emoji`),
    ...customEmojiOptions(query, sources.other, "custom", t`Other Servers`),
    ...standardEmojiOptions(query, sources.standard ?? COMMON_EMOJI, frecent),
  ];
}
