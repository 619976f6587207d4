// Uploads a message's files, all at once, one multipart POST each. XMLHttpRequest rather than
// fetch: only it reports how much of a request body has been sent.
import { t } from "@lingui/core/macro";
import { getJWT } from "../../core/session/authFetch";
import { MAX_MESSAGE_FILE_BYTES } from "./fileChecks";

export type UploadResult = {
  index: number;
  file: File;
  /** null when the file was not uploaded. */
  url: string | null;
  /** null on success and when the upload was cancelled. */
  error: string | null;
};

export type UploadOptions = {
  onProgress?: (index: number, loaded: number, total: number) => void;
  /** The whole body has been sent; the server is working on it. */
  onProcessing?: (index: number) => void;
  onSettled?: (result: UploadResult) => void;
  signal?: AbortSignal;
};

const UPLOAD_TIMEOUT_MS = 5 * 60_000;
const ABORTED = "Upload aborted";

function failureText(status: number, body: string): string {
  try {
    const json = JSON.parse(body) as { message?: unknown; error?: unknown } | null;
    const text = json?.message || json?.error;
    if (typeof text === "string" && text) return text;
  } catch {
    // not JSON: the text itself
  }
  return body.trim() || t`Upload failed (HTTP ${status})`;
}

function uploadOne(url: string, file: File, index: number, token: string | null, options: UploadOptions): Promise<string> {
  return new Promise((resolve, reject) => {
    const { signal } = options;
    if (signal?.aborted) return reject(new Error(ABORTED));
    const xhr = new XMLHttpRequest();
    const onAbort = () => xhr.abort();
    const done = () => signal?.removeEventListener("abort", onAbort);
    xhr.open("POST", url);
    if (token) xhr.setRequestHeader("Authorization", `Bearer ${token}`);
    xhr.timeout = UPLOAD_TIMEOUT_MS;
    xhr.upload.onprogress = (e) => {
      if (e.lengthComputable) options.onProgress?.(index, e.loaded, e.total);
    };
    xhr.upload.onload = () => options.onProcessing?.(index);
    xhr.onload = () => {
      done();
      const body = xhr.responseText ?? "";
      if (xhr.status < 200 || xhr.status >= 300) return reject(new Error(failureText(xhr.status, body)));
      let parsed: { url?: unknown } | null = null;
      try {
        parsed = JSON.parse(body);
      } catch {
        return reject(new Error(t`Upload succeeded but the response was unreadable`));
      }
      if (!parsed || typeof parsed.url !== "string") return reject(new Error(t`Upload succeeded but the response was unreadable`));
      resolve(parsed.url);
    };
    xhr.onerror = () => {
      done();
      reject(new Error(t`Network error during upload`));
    };
    xhr.ontimeout = () => {
      done();
      reject(new Error(t`Upload timed out`));
    };
    xhr.onabort = () => {
      done();
      reject(new Error(ABORTED));
    };
    signal?.addEventListener("abort", onAbort);
    const form = new FormData();
    form.append("file", file, file.name);
    xhr.send(form);
  });
}

/** Uploads every file to `url`; the results are in file order, one per file. */
export async function uploadFiles(url: string, files: readonly File[], options: UploadOptions = {}): Promise<UploadResult[]> {
  const token = files.some((f) => f.size <= MAX_MESSAGE_FILE_BYTES) ? await getJWT() : null;
  return Promise.all(
    files.map(async (file, index): Promise<UploadResult> => {
      let result: UploadResult;
      if (file.size > MAX_MESSAGE_FILE_BYTES) {
        const name = file.name;
        const megabytes = Math.floor(MAX_MESSAGE_FILE_BYTES / (1024 * 1024));
        result = { index, file, url: null, error: t`${name} is larger than ${megabytes} MB` };
      } else {
        try {
          result = { index, file, url: await uploadOne(url, file, index, token, options), error: null };
        } catch (e) {
          const text = e instanceof Error ? e.message : String(e);
          result = { index, file, url: null, error: text === ABORTED ? null : text };
        }
      }
      options.onSettled?.(result);
      return result;
    }),
  );
}
