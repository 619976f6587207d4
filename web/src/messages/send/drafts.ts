// Unsent text and reply targets per conversation (kept in local storage), and the files picked
// for an unsent message (kept in memory only: a File cannot be stored).
import { createLogger } from "../../core/logger";

const log = createLogger("Drafts");

export const DRAFTS_KEY = "corvel-drafts";
const WRITE_DELAY_MS = 500;
const REPLY_CONTENT_LIMIT = 500;

export type ReplySnapshot = {
  id: string;
  content?: string;
  senderName?: string;
  senderId?: string;
  attachments?: { name?: string; size?: number; type?: string; url?: string }[];
  mentions?: unknown[];
  stickerItems?: { url?: string }[];
  stickerIds?: string[];
  embeds?: { title?: string }[];
};

export type Draft = { text: string; replyTo?: ReplySnapshot };

type Loose = Record<string, unknown>;
const str = (v: unknown) => (typeof v === "string" ? v : undefined);
const list = (v: unknown): Loose[] | undefined => (Array.isArray(v) ? v.filter((x): x is Loose => !!x && typeof x === "object") : undefined);

/** The reply target as a draft keeps it, or undefined for a target without an id. */
export function replySnapshot(message: Loose | null | undefined): ReplySnapshot | undefined {
  const id = message ? message.id : undefined;
  if (typeof id !== "string" || !id) return undefined;
  const m = message as Loose;
  const content = str(m.content);
  return {
    id,
    content: content === undefined ? undefined : content.slice(0, REPLY_CONTENT_LIMIT),
    senderName: str(m.senderName),
    senderId: str(m.senderId),
    attachments: list(m.attachments)?.map((a) => ({
      name: str(a.name) ?? str(a.filename),
      size: typeof a.size === "number" ? a.size : undefined,
      type: str(a.type) ?? str(a.contentType),
      url: str(a.url),
    })),
    mentions: Array.isArray(m.mentions) ? m.mentions : undefined,
    stickerItems: list(m.stickerItems)?.map((s) => ({ url: str(s.url) })),
    stickerIds: Array.isArray(m.stickerIds) ? m.stickerIds.filter((x): x is string => typeof x === "string") : undefined,
    embeds: list(m.embeds)?.map((e) => ({ title: str(e.title) })),
  };
}

let drafts: Map<string, Draft> | null = null;
const files = new Map<string, File[]>();
let writeTimer: ReturnType<typeof setTimeout> | null = null;

function load(): Map<string, Draft> {
  if (drafts) return drafts;
  drafts = new Map();
  try {
    const raw = localStorage.getItem(DRAFTS_KEY);
    const parsed: unknown = raw ? JSON.parse(raw) : null;
    if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) {
      for (const [key, value] of Object.entries(parsed as Loose)) {
        // An older form kept the bare text.
        if (typeof value === "string") {
          if (value) drafts.set(key, { text: value });
        } else if (value && typeof value === "object") {
          const v = value as Loose;
          const replyTo = replySnapshot(v.replyTo as Loose | undefined);
          const text = str(v.text) ?? "";
          if (text || replyTo) drafts.set(key, replyTo ? { text, replyTo } : { text });
        }
      }
    }
  } catch (e) {
    log.warn("Unreadable drafts, starting empty", e);
  }
  return drafts;
}

function scheduleWrite(): void {
  if (writeTimer) clearTimeout(writeTimer);
  writeTimer = setTimeout(flushDrafts, WRITE_DELAY_MS);
}

/** Writes the drafts now (also what the delayed write does). */
export function flushDrafts(): void {
  if (writeTimer) clearTimeout(writeTimer);
  writeTimer = null;
  const all = load();
  try {
    if (all.size === 0) localStorage.removeItem(DRAFTS_KEY);
    else localStorage.setItem(DRAFTS_KEY, JSON.stringify(Object.fromEntries(all)));
  } catch (e) {
    log.warn("Couldn't save drafts", e);
  }
}

/** The composer's state of one conversation on every change; an empty draft is deleted. */
export function saveDraft(key: string, text: string, replyTarget?: Loose | null, pendingFiles?: readonly File[]): void {
  const all = load();
  const replyTo = replySnapshot(replyTarget);
  if (text || replyTo) all.set(key, replyTo ? { text, replyTo } : { text });
  else all.delete(key);
  if (pendingFiles && pendingFiles.length > 0) files.set(key, [...pendingFiles]);
  else files.delete(key);
  scheduleWrite();
}

/** What opening a conversation restores. */
export function getDraft(key: string): { text: string; replyTo: ReplySnapshot | null; files: File[] } {
  const d = load().get(key);
  return { text: d?.text ?? "", replyTo: d?.replyTo ?? null, files: [...(files.get(key) ?? [])] };
}

/** Sending clears the conversation's draft and files. */
export function clearDraft(key: string): void {
  const all = load();
  const had = all.delete(key);
  files.delete(key);
  if (had) scheduleWrite();
}

/** Sign-out: drafts, reply snapshots and files are the account's, so none is left for the next one. */
export function clearAllDrafts(): void {
  if (writeTimer) clearTimeout(writeTimer);
  writeTimer = null;
  drafts = new Map();
  files.clear();
  try {
    localStorage.removeItem(DRAFTS_KEY);
  } catch (e) {
    log.warn("Couldn't remove drafts", e);
  }
}

/** Forgets what was read from storage, so the next read loads it again. */
export function resetDraftCache(): void {
  if (writeTimer) clearTimeout(writeTimer);
  writeTimer = null;
  drafts = null;
  files.clear();
}
