// The user's personal emoji: usable everywhere, seen by everyone in the conversation.
// The list loads once per account; the platform may not offer them at all (404).
import { t } from "@lingui/core/macro";
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { apiFetch } from "../../core/api/apiFetch";
import { ApiError, apiErrorMessage } from "../../core/api/apiError";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { createLogger } from "../../core/logger";
import { feedEmojis, forgetEmoji } from "./emojiResolver";
import { toEmojiRecord } from "./emojiStore";
import { nameRank } from "./frecency";
import type { CustomEmojiRecord } from "./types";

const log = createLogger("PersonalEmoji");

export type PersonalEmojiStatus = "idle" | "loading" | "ready" | "unavailable" | "error";
export type PersonalEmojiState = { list: CustomEmojiRecord[]; status: PersonalEmojiStatus };

export const personalEmojiStore = createStore<PersonalEmojiState>()(() => ({ list: [], status: "idle" }));

export const STILL_EMOJI_MAX_BYTES = 256 * 1024;
export const ANIMATED_EMOJI_MAX_BYTES = 10 * 1024 * 1024;
export const EMOJI_NAME_MAX = 32;

let loading: Promise<void> | null = null;
// Bumped by a sign-out: answers for the previous account are dropped.
let account = 0;

const recordsOf = (body: unknown): CustomEmojiRecord[] => {
  const data = (body as { data?: unknown } | null)?.data;
  return (Array.isArray(data) ? data : []).map((x) => toEmojiRecord(x)).filter((x): x is CustomEmojiRecord => x !== null);
};

function setList(list: CustomEmojiRecord[]): void {
  personalEmojiStore.setState({ list });
  feedEmojis(list);
}

/** Loads the list once; a call while it loads shares that load. After a failure it may be asked again. */
export function loadPersonalEmoji(): Promise<void> {
  const { status } = personalEmojiStore.getState();
  if (status === "ready" || status === "unavailable") return Promise.resolve();
  if (loading) return loading;
  const mine = account;
  personalEmojiStore.setState({ status: "loading" });
  loading = (async () => {
    try {
      const body = await apiFetch<unknown>(API_ENDPOINTS.USER_EMOJIS);
      if (mine !== account) return;
      setList(recordsOf(body));
      personalEmojiStore.setState({ status: "ready" });
    } catch (e) {
      if (mine !== account) return;
      if (e instanceof ApiError && e.status === 404) {
        personalEmojiStore.setState({ list: [], status: "unavailable" });
      } else {
        log.error("Loading personal emoji failed:", e);
        personalEmojiStore.setState({ status: "error" });
      }
    } finally {
      if (mine === account) loading = null;
    }
  })();
  return loading;
}

/** The text a status shows in place of the list, or null when the list shows. */
export function personalStatusText(status: PersonalEmojiStatus): string | null {
  if (status === "unavailable") return t`Personal emoji aren’t available on this server yet.`;
  if (status === "error") return t`We couldn’t load your emoji just now.`;
  return null;
}

export function searchPersonal(query: string): CustomEmojiRecord[] {
  const q = query.trim();
  if (!q) return [];
  return personalEmojiStore
    .getState()
    .list.map((e, at) => ({ e, at, rank: nameRank(e.name, q) }))
    .filter((x) => x.rank >= 0)
    .sort((a, b) => a.rank - b.rank || a.at - b.at)
    .map((x) => x.e);
}

/** A name field's text as it is typed: every other character than letters, digits and `_` becomes `_`. */
export function emojiNameChars(raw: string): string {
  return raw.replace(/[^A-Za-z0-9_]/g, "_").slice(0, EMOJI_NAME_MAX);
}

/** A name as people type it between colons: letters, digits and `_`, at most 32 characters. */
export function normaliseEmojiName(raw: string): string {
  return emojiNameChars(raw.trim());
}

/** The name a chosen file suggests. */
export function nameFromFile(fileName: string): string {
  return normaliseEmojiName(fileName.replace(/\.[^.]*$/, ""));
}

export type EmojiFileKind = "still" | "animated";

/** Judged by the file's extension, as the upload form offers them. */
export function emojiFileKind(fileName: string): EmojiFileKind | null {
  const ext = /\.([^.]+)$/.exec(fileName)?.[1]?.toLowerCase();
  if (ext === "gif") return "animated";
  if (ext === "png" || ext === "jpg" || ext === "jpeg" || ext === "webp") return "still";
  return null;
}

/** Why a file cannot be a personal emoji, or null. */
export function checkEmojiFile(file: { name: string; size: number }): string | null {
  const kind = emojiFileKind(file.name);
  if (!kind) return t`Emoji have to be a PNG, GIF, JPEG or WebP.`;
  if (kind === "animated" && file.size > ANIMATED_EMOJI_MAX_BYTES) {
    const n = ANIMATED_EMOJI_MAX_BYTES / (1024 * 1024);
    return t`An animated emoji has to be under ${n}MB.`;
  }
  if (kind === "still" && file.size > STILL_EMOJI_MAX_BYTES) {
    const n = STILL_EMOJI_MAX_BYTES / 1024;
    return t`A still emoji has to be under ${n}KB.`;
  }
  return null;
}

export type PersonalResult = { ok: true; emoji?: CustomEmojiRecord; text: string } | { ok: false; text: string };

/** Uploads a personal emoji; the answer's text is what the form shows. */
export async function addPersonal(name: string, file: File): Promise<PersonalResult> {
  const refused = checkEmojiFile(file);
  if (refused) return { ok: false, text: refused };
  const clean = normaliseEmojiName(name);
  if (!clean) return { ok: false, text: t`Letters, numbers and underscores only.` };
  const form = new FormData();
  form.append("file", file, file.name);
  form.append("name", clean);
  try {
    const made = toEmojiRecord((await apiFetch<{ data?: unknown }>(API_ENDPOINTS.USER_EMOJIS, { method: "POST", body: form }))?.data);
    if (!made) throw new Error("unexpected answer");
    setList([...personalEmojiStore.getState().list.filter((e) => e.id !== made.id), made]);
    const name = made.name;
    return { ok: true, emoji: made, text: t`:${name}: is yours.` };
  } catch (e) {
    log.error("Adding a personal emoji failed:", e);
    return { ok: false, text: apiErrorMessage(e, t`Could not upload that emoji.`) };
  }
}

export async function renamePersonal(id: string, name: string): Promise<PersonalResult> {
  const clean = normaliseEmojiName(name);
  if (!clean) return { ok: false, text: t`Letters, numbers and underscores only.` };
  try {
    await apiFetch(API_ENDPOINTS.USER_EMOJI(id), { method: "PATCH", body: { name: clean } });
    const list = personalEmojiStore.getState().list.map((e) => (e.id === id ? { ...e, name: clean } : e));
    setList(list);
    return { ok: true, text: "" };
  } catch (e) {
    log.error("Renaming a personal emoji failed:", e);
    return { ok: false, text: t`Could not rename that emoji.` };
  }
}

export async function deletePersonal(id: string): Promise<PersonalResult> {
  try {
    await apiFetch(API_ENDPOINTS.USER_EMOJI(id), { method: "DELETE" });
    personalEmojiStore.setState({ list: personalEmojiStore.getState().list.filter((e) => e.id !== id) });
    forgetEmoji(id);
    return { ok: true, text: "" };
  } catch (e) {
    log.error("Deleting a personal emoji failed:", e);
    return { ok: false, text: t`Could not delete that emoji.` };
  }
}

/** At sign-out: the next account loads its own list. */
export function resetPersonalEmoji(): void {
  account += 1;
  loading = null;
  personalEmojiStore.setState({ list: [], status: "idle" });
}

export function usePersonalEmoji(): PersonalEmojiState {
  return useStore(personalEmojiStore);
}
