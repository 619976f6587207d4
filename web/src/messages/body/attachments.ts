// What an attachment is and how big it is drawn; pure, so the views and tests share it.
import type { Attachment } from "../store/types";
import { safeHttpUrl } from "./urls";

export type AttachmentKind = "image" | "video" | "audio" | "file" | "placeholder";

const IMAGE = ["png", "jpg", "jpeg", "gif", "webp", "avif", "bmp", "svg", "jfif"];
const AUDIO = ["mp3", "wav", "ogg", "m4a", "flac", "aac", "wma", "opus", "aiff"];
const VIDEO = ["mp4", "m4v", "webm", "mov", "ogv"];

export function extensionOf(name: string): string {
  const m = /\.([^./\\]+)$/.exec(name);
  return m ? m[1].toLowerCase() : "";
}

export function mimeOf(a: Attachment): string {
  return (a.contentType || a.mimeType || "").toLowerCase().split(";")[0].trim();
}

export function isPlaceholder(a: Attachment): boolean {
  return a.isPlaceholder === true || mimeOf(a) === "placeholder";
}

export function attachmentKind(a: Attachment): AttachmentKind {
  if (isPlaceholder(a)) return "placeholder";
  const mime = mimeOf(a);
  const top = mime.split("/")[0];
  if (mime && (top === "image" || top === "audio" || top === "video")) return top;
  if (mime && mime !== "application/octet-stream") return "file";
  const ext = extensionOf(a.filename ?? "");
  if (IMAGE.includes(ext)) return "image";
  if (AUDIO.includes(ext)) return "audio";
  if (VIDEO.includes(ext)) return "video";
  return "file";
}

const UNITS = ["Bytes", "KB", "MB", "GB", "TB"];

export function formatFileSize(bytes: number | undefined | null): string {
  const n = Number(bytes);
  if (!Number.isFinite(n) || n <= 0) return "0 Byte";
  const i = Math.min(UNITS.length - 1, Math.floor(Math.log(n) / Math.log(1024)));
  return `${(n / 1024 ** i).toFixed(2)} ${UNITS[i]}`;
}

export const SPOILER_PREFIX = "SPOILER_";
export const isSpoilerName = (name: string) => name.startsWith(SPOILER_PREFIX);
export const shownName = (name: string) => (isSpoilerName(name) ? name.slice(SPOILER_PREFIX.length) : name);

export type ImageBox = { width: number; height: number; cropped: boolean };

/** Fits an image in 432 × 350 without upscaling; a fit narrower than 240 px is drawn 240 wide and cropped from the top. */
export function imageBox(width?: number, height?: number): ImageBox {
  if (!width || !height || width <= 0 || height <= 0) return { width: 400, height: 200, cropped: false };
  const scale = Math.min(1, 432 / width, 350 / height);
  const w = Math.round(width * scale);
  if (scale < 1 && w < 240) return { width: Math.min(240, width), height: 350, cropped: true };
  return { width: w, height: Math.round(height * scale), cropped: false };
}

/** A video fits 432 × 300; without a size it is 16:9 at 432 wide. */
export function videoBox(width?: number, height?: number): { width: number; height: number } {
  if (!width || !height || width <= 0 || height <= 0) return { width: 432, height: Math.round((432 * 9) / 16) };
  const scale = Math.min(1, 432 / width, 300 / height);
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}

export type MosaicLayout = {
  /** Tiles per row, top to bottom; "trio" is one large tile left with two stacked right. */
  rows: number[];
  trio: boolean;
  height: number | null;
  shown: number;
  /** Tiles not shown, counted on the last tile as "+N". */
  more: number;
};

const ROWS: Record<number, number[]> = { 1: [1], 2: [2], 4: [2, 2], 5: [2, 3], 6: [3, 3], 7: [1, 3, 3], 8: [2, 3, 3], 9: [3, 3, 3] };

export function mosaicLayout(count: number): MosaicLayout {
  const n = Math.max(0, count);
  if (n === 3) return { rows: [1, 2], trio: true, height: 300, shown: 3, more: 0 };
  if (n >= 10) return { rows: [1, 3, 3, 3], trio: false, height: null, shown: 10, more: n - 10 };
  const height = n === 2 ? 280 : n === 4 ? 300 : null;
  return { rows: ROWS[n] ?? [], trio: false, height, shown: n, more: 0 };
}

export type PlaceholderShape = "image" | "video" | "file";

/** A stable shape per file name, so a loading attachment does not jump between shapes. */
export function placeholderShape(name: string): PlaceholderShape {
  let h = 0;
  for (let i = 0; i < name.length; i++) h = (Math.imul(h, 31) + name.charCodeAt(i)) | 0;
  return (["image", "video", "file"] as const)[Math.abs(h) % 3];
}

export type FileIcon = "image" | "video" | "audio" | "pdf" | "spreadsheet" | "document" | "archive" | "code" | "other";

const ICONS: [FileIcon, string[]][] = [
  ["pdf", ["pdf"]],
  ["spreadsheet", ["xls", "xlsx", "csv", "ods", "tsv"]],
  ["document", ["doc", "docx", "odt", "rtf", "txt", "md", "pages"]],
  ["archive", ["zip", "rar", "7z", "tar", "gz", "bz2", "xz", "tgz"]],
  ["code", ["js", "ts", "tsx", "jsx", "py", "rs", "go", "c", "cpp", "h", "java", "kt", "rb", "php", "cs", "swift", "json", "yaml", "yml", "html", "css", "sh", "sql", "xml"]],
];

export function fileIcon(a: Attachment): FileIcon {
  const kind = attachmentKind(a);
  if (kind === "image" || kind === "video" || kind === "audio") return kind;
  const mime = mimeOf(a);
  if (mime === "application/pdf") return "pdf";
  const ext = extensionOf(a.filename ?? "");
  return ICONS.find(([, exts]) => exts.includes(ext))?.[0] ?? "other";
}

// Decoding a 1 × 1 WebP tells whether storage images may be asked for as WebP.
let webpDecodes = true;
export function probeWebp(): void {
  if (typeof Image === "undefined") return;
  const img = new Image();
  img.onerror = () => void (webpDecodes = false);
  img.onload = () => void (webpDecodes = img.width > 0);
  img.src = "data:image/webp;base64,UklGRiIAAABXRUJQVlA4IBYAAAAwAQCdASoBAAEADsD+JaQAA3AAAAAA";
}
export const setWebpDecodes = (v: boolean) => void (webpDecodes = v);

/** The address an image attachment is requested from, or null when it has none usable. */
export function imageRequestUrl(raw: unknown): string | null {
  const url = safeHttpUrl(raw);
  if (!url || !webpDecodes || !/appwrite|storage/i.test(url)) return url;
  const u = new URL(url);
  u.searchParams.set("output", "webp");
  return u.href;
}

/** Images already loaded once: drawn at once, without the blurred preview. Oldest use dropped past 50. */
const loaded = new Map<string, true>();
export const IMAGE_CACHE_SIZE = 50;
export function markImageLoaded(url: string): void {
  loaded.delete(url);
  loaded.set(url, true);
  while (loaded.size > IMAGE_CACHE_SIZE) loaded.delete(loaded.keys().next().value as string);
}
export function isImageLoaded(url: string): boolean {
  if (!loaded.has(url)) return false;
  markImageLoaded(url);
  return true;
}
