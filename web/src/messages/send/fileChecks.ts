// Which files a message may carry: the composer's checks before anything is uploaded, and the
// forum composer's attachment tray rules.
import { t } from "@lingui/core/macro";

export const MAX_MESSAGE_FILE_BYTES = 10 * 1024 * 1024;
export const MAX_TRAY_FILE_BYTES = 25 * 1024 * 1024;
export const MAX_TRAY_FILES = 10;

const ALLOWED = new Set(
  (
    "png jpg jpeg gif webp svg bmp ico tiff tif heic heif avif mp4 webm mov avi mkv wmv flv m4v mpeg mpg 3gp " +
    "mp3 wav ogg m4a flac aac wma opus aiff mid midi pdf doc docx odt rtf txt xls xlsx ods csv ppt pptx odp epub " +
    "mobi zip rar 7z tar gz bz2 xz tgz json xml html htm css js ts jsx tsx py rb php java c cpp h cs go rs swift " +
    "md markdown rst yaml yml toml ini cfg sh bash ps1 bat cmd sql graphql log env"
  ).split(" "),
);

/** The extension after the last dot, lower-cased; "" without a dot. */
export function fileExtension(name: string): string {
  const at = name.lastIndexOf(".");
  return at < 0 ? "" : name.slice(at + 1).toLowerCase();
}

export function isAllowedFileType(name: string): boolean {
  return ALLOWED.has(fileExtension(name));
}

export type FileNotice = { title: string; text: string };
export type FileCheck<F> = { accepted: F[]; notices: FileNotice[] };

type Named = { name: string; size: number };

/** The composer's check of picked, pasted or dropped files. */
export function checkComposerFiles<F extends Named>(files: readonly F[]): FileCheck<F> {
  const notices: FileNotice[] = [];
  const typed = files.filter((f) => isAllowedFileType(f.name));
  const rejected = files.filter((f) => !isAllowedFileType(f.name));
  if (rejected.length > 0) {
    const rejectedNames = rejected.map((f) => f.name).join(", ");
    notices.push({
      title: t`Unsupported File Type`,
      text: t`The following file${rejected.length === 1 ? " is" : "s are"} not supported: ${rejectedNames}`,
    });
  }
  const accepted = typed.filter((f) => f.size <= MAX_MESSAGE_FILE_BYTES);
  const oversizedCount = typed.length - accepted.length;
  if (oversizedCount > 0) {
    notices.push({
      title: t`File Too Large`,
      text: t`${oversizedCount} file${oversizedCount === 1 ? " exceeds" : "s exceed"} the 10MB limit.`,
    });
  }
  return { accepted, notices };
}

export function attachPermissionNotice(): FileNotice {
  return { title: t`Permission Denied`, text: t`You don't have permission to attach files in this channel.` };
}

type TrayFile = Named & { lastModified: number };

const sameFile = (a: TrayFile, b: TrayFile) => a.name === b.name && a.size === b.size && a.lastModified === b.lastModified;

/**
 * The forum composer's tray: which of the added files join the list (at most 10 in all, a file
 * already present ignored), and the errors for the rest.
 */
export function checkTrayFiles<F extends TrayFile>(present: readonly F[], added: readonly F[], canAttach: boolean): { files: F[]; errors: string[] } {
  if (!canAttach) return { files: [...present], errors: [t`You don't have permission to attach files`] };
  const errors: string[] = [];
  const unsupported = added.filter((f) => !isAllowedFileType(f.name));
  if (unsupported.length > 0) {
    const names = unsupported.map((f) => f.name).join(", ");
    errors.push(t`Unsupported file type: ${names}`);
  }
  const typed = added.filter((f) => isAllowedFileType(f.name));
  const large = typed.filter((f) => f.size > MAX_TRAY_FILE_BYTES);
  if (large.length > 0) {
    const names = large.map((f) => f.name).join(", ");
    const limitMb = MAX_TRAY_FILE_BYTES / (1024 * 1024);
    errors.push(t`File too large (max ${limitMb}MB): ${names}`);
  }
  const files = [...present];
  for (const f of typed) {
    if (f.size > MAX_TRAY_FILE_BYTES || files.some((g) => sameFile(f, g))) continue;
    if (files.length >= MAX_TRAY_FILES) break;
    files.push(f);
  }
  return { files, errors };
}
