// The notification sound: a switch per kind, the user's own files kept on this device in
// IndexedDB, and a per-kind pause so a burst of messages plays once.
import { createLogger } from "../core/logger";

const log = createLogger("NotificationSounds");

export type SoundKind = "dm" | "channel";
export type SoundPref = { enabled: boolean; fileName: string | null };
export type SoundPrefs = Record<SoundKind, SoundPref>;
export type SoundError = "not-audio" | "too-big" | "too-long" | "unplayable" | "storage";

export const DEFAULT_SOUND_URL = "/sounds/notification.mp3";
export const MAX_SOUND_BYTES = 1048576;
export const MAX_SOUND_SECONDS = 6;

const PREFS_KEY = "corvel-notification-sounds";
const KINDS: readonly SoundKind[] = ["dm", "channel"];
const THROTTLE_MS = 1500;
const VOLUME = 0.6;
// A file whose metadata never arrives is taken as unplayable rather than waited on forever.
const METADATA_TIMEOUT_MS = 5000;

const defaultPref = (): SoundPref => ({ enabled: true, fileName: null });

/** Stored preferences; each kind's missing or malformed parts take the defaults. */
export function parseSoundPrefs(raw: string | null): SoundPrefs {
  let data: unknown = null;
  try {
    data = raw ? JSON.parse(raw) : null;
  } catch {
    data = null;
  }
  const obj = data && typeof data === "object" && !Array.isArray(data) ? (data as Record<string, unknown>) : {};
  const part = (kind: SoundKind): SoundPref => {
    const p = obj[kind];
    const o = p && typeof p === "object" ? (p as Record<string, unknown>) : {};
    return {
      enabled: typeof o.enabled === "boolean" ? o.enabled : true,
      fileName: typeof o.fileName === "string" && o.fileName ? o.fileName : null,
    };
  };
  return { dm: part("dm"), channel: part("channel") };
}

export function getSoundPrefs(): SoundPrefs {
  try {
    return parseSoundPrefs(localStorage.getItem(PREFS_KEY));
  } catch {
    return { dm: defaultPref(), channel: defaultPref() };
  }
}

function savePrefs(prefs: SoundPrefs): void {
  try {
    localStorage.setItem(PREFS_KEY, JSON.stringify(prefs));
  } catch (e) {
    log.warn("could not save sound preferences", e);
  }
}

function update(kind: SoundKind, change: Partial<SoundPref>): SoundPrefs {
  const prefs = getSoundPrefs();
  const next = { ...prefs, [kind]: { ...prefs[kind], ...change } };
  savePrefs(next);
  return next;
}

export function setSoundEnabled(kind: SoundKind, enabled: boolean): SoundPrefs {
  return update(kind, { enabled });
}

// --- the files on this device ----------------------------------------------------------

export type SoundFileStore = {
  get(kind: SoundKind): Promise<Blob | undefined>;
  put(kind: SoundKind, file: Blob): Promise<void>;
  delete(kind: SoundKind): Promise<void>;
};

function openDb(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open("corvel-sounds", 1);
    req.onupgradeneeded = () => {
      if (!req.result.objectStoreNames.contains("files")) req.result.createObjectStore("files");
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error("indexedDB open failed"));
  });
}

function run<T>(mode: IDBTransactionMode, act: (s: IDBObjectStore) => IDBRequest): Promise<T> {
  return openDb().then(
    (db) =>
      new Promise<T>((resolve, reject) => {
        const tx = db.transaction("files", mode);
        const req = act(tx.objectStore("files"));
        let result: T;
        req.onsuccess = () => (result = req.result as T);
        tx.oncomplete = () => {
          db.close();
          resolve(result);
        };
        tx.onerror = tx.onabort = () => {
          db.close();
          reject(tx.error ?? req.error ?? new Error("indexedDB transaction failed"));
        };
      }),
  );
}

const indexedDbStore: SoundFileStore = {
  get: (kind) => run<Blob | undefined>("readonly", (s) => s.get(kind)),
  put: (kind, file) => run<void>("readwrite", (s) => s.put(file, kind)),
  delete: (kind) => run<void>("readwrite", (s) => s.delete(kind)),
};

let files: SoundFileStore = indexedDbStore;

/** Swaps where files are kept (tests run without IndexedDB); returns the previous store. */
export function setSoundFileStore(store: SoundFileStore | null): SoundFileStore {
  const before = files;
  files = store ?? indexedDbStore;
  return before;
}

// --- checks and playback -----------------------------------------------------------------

const cachedUrls = new Map<SoundKind, string>();
const lastPlayed = new Map<SoundKind, number>();

function dropCachedUrl(kind: SoundKind): void {
  const url = cachedUrls.get(kind);
  if (url) URL.revokeObjectURL(url);
  cachedUrls.delete(kind);
}

/** The file's duration from its metadata, or null when the browser cannot read it as audio. */
function readDuration(file: Blob): Promise<number | null> {
  return new Promise((resolve) => {
    const url = URL.createObjectURL(file);
    const audio = new Audio();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const done = (value: number | null) => {
      clearTimeout(timer);
      audio.onloadedmetadata = audio.onerror = null;
      audio.removeAttribute("src");
      URL.revokeObjectURL(url);
      resolve(value);
    };
    audio.preload = "metadata";
    audio.onloadedmetadata = () => done(audio.duration);
    audio.onerror = () => done(null);
    timer = setTimeout(() => done(null), METADATA_TIMEOUT_MS);
    audio.src = url;
  });
}

export async function setCustomSound(kind: SoundKind, file: File): Promise<SoundError | null> {
  if (!file.type.startsWith("audio/")) return "not-audio";
  if (file.size > MAX_SOUND_BYTES) return "too-big";
  const duration = await readDuration(file);
  if (duration === null) return "unplayable";
  if (!Number.isFinite(duration) || duration > MAX_SOUND_SECONDS) return "too-long";
  try {
    await files.put(kind, file);
  } catch (e) {
    log.warn("could not store the sound", e);
    return "storage";
  }
  dropCachedUrl(kind);
  update(kind, { fileName: file.name });
  return null;
}

export async function resetSound(kind: SoundKind): Promise<void> {
  try {
    await files.delete(kind);
  } catch {
    // a blob left behind is never read once the name is gone
  }
  dropCachedUrl(kind);
  update(kind, { fileName: null });
}

async function sourceFor(kind: SoundKind, pref: SoundPref): Promise<string> {
  if (!pref.fileName) return DEFAULT_SOUND_URL;
  const cached = cachedUrls.get(kind);
  if (cached) return cached;
  try {
    const blob = await files.get(kind);
    if (blob) {
      const url = URL.createObjectURL(blob);
      cachedUrls.set(kind, url);
      return url;
    }
  } catch {
    // falls through to the default below
  }
  log.warn("custom sound unavailable, using the default");
  return DEFAULT_SOUND_URL;
}

export async function playNotificationSound(kind: SoundKind, opts: { preview?: boolean } = {}): Promise<void> {
  if (!KINDS.includes(kind)) return;
  const pref = getSoundPrefs()[kind];
  if (!opts.preview) {
    if (!pref.enabled) return;
    const now = Date.now();
    const last = lastPlayed.get(kind);
    if (last !== undefined && now - last < THROTTLE_MS) return;
    lastPlayed.set(kind, now);
  }
  try {
    const audio = new Audio(await sourceFor(kind, pref));
    audio.volume = VOLUME;
    await audio.play();
  } catch (e) {
    log.debug("notification sound not played", e);
  }
}

/** Forgets the throttle and cached files (sign-out, tests). */
export function resetNotificationSounds(): void {
  lastPlayed.clear();
  for (const kind of KINDS) dropCachedUrl(kind);
}
