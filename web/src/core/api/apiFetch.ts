// The REST request wrapper every feature uses: bearer token, one retry after a token
// refresh on 401, optional retries of 429/5xx, and failures as ApiError. A request belongs to
// the account signed in when it was made: after a sign-out it is neither sent nor retried.
import { createLogger } from "../logger";
import { getJWT } from "../session/authFetch";
import { refreshAccessToken } from "../session/refresh";
import { sessionEpoch } from "../session/signOut";
import { ApiError } from "./apiError";

const log = createLogger("API");

export type ApiFetchOptions = Omit<RequestInit, "body" | "headers"> & {
  method?: string;
  headers?: Record<string, string>;
  body?: unknown;
  /** true (default): a token is required; "optional": sent when available; false: never. */
  auth?: boolean | "optional";
  raw?: boolean;
  retries?: number;
  failImmediatelyWhenRateLimited?: boolean;
};

function isPassThroughBody(body: unknown): body is BodyInit {
  return (
    typeof body === "string" ||
    (typeof FormData !== "undefined" && body instanceof FormData) ||
    (typeof Blob !== "undefined" && body instanceof Blob) ||
    body instanceof ArrayBuffer ||
    ArrayBuffer.isView(body) ||
    body instanceof URLSearchParams
  );
}

function isPlainObject(v: unknown): boolean {
  if (v === null || typeof v !== "object") return false;
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
}

/** Wait before retry n (from 0): Retry-After seconds when a positive integer, else back-off. */
export function retryDelayMs(retryAfter: string | null, attempt: number, random = Math.random): number {
  if (retryAfter !== null && /^\d+$/.test(retryAfter.trim()) && Number(retryAfter) > 0) return Number(retryAfter) * 1000;
  return Math.min(1000 * 2 ** attempt, 10_000) + Math.floor(random() * 500);
}

async function readErrorBody(res: Response): Promise<unknown> {
  let text: string;
  try {
    text = await res.text();
  } catch {
    return null;
  }
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

export async function apiFetch<T = unknown>(url: string, options: ApiFetchOptions = {}): Promise<T> {
  const {
    method = "GET",
    headers: callerHeaders,
    body,
    auth = true,
    raw = false,
    retries = 0,
    failImmediatelyWhenRateLimited: _failFast,
    ...init
  } = options;
  void _failFast; // with no retries a 429 fails at once anyway

  let payload: BodyInit | undefined;
  let jsonBody = false;
  if (body !== undefined && body !== null) {
    if (isPassThroughBody(body)) payload = body;
    else {
      payload = JSON.stringify(body);
      jsonBody = isPlainObject(body);
    }
  }

  const epoch = sessionEpoch();
  const sameSession = () => sessionEpoch() === epoch;
  let refreshed = false;
  let attempt = 0;
  for (;;) {
    const headers: Record<string, string> = { ...callerHeaders };
    if (jsonBody && !Object.keys(headers).some((h) => h.toLowerCase() === "content-type")) {
      headers["Content-Type"] = "application/json";
    }
    let sentToken = false;
    if (auth !== false) {
      const token = await getJWT();
      // The token may already be the next account's.
      if (!sameSession()) throw new ApiError("Signed out", 401);
      if (token) {
        headers.Authorization = `Bearer ${token}`;
        sentToken = true;
      } else if (auth === true) {
        throw new ApiError("No authentication token available", 401);
      }
    }

    const res = await fetch(url, { ...init, method, headers, body: payload });

    // A 401 after a sign-out is the old session's: refreshing would take the next account's.
    if (res.status === 401 && auth !== false && sentToken && !refreshed && sameSession() && !url.includes("/api/auth/refresh")) {
      refreshed = true;
      log.warn("Got 401, refreshing token and retrying");
      const token = await refreshAccessToken().catch(() => null);
      if (token && sameSession()) continue;
    }
    if (!res.ok && attempt < retries && (res.status === 429 || res.status >= 500)) {
      const wait = retryDelayMs(res.headers.get("Retry-After"), attempt);
      log.warn(`Retrying ${url} (attempt ${attempt + 1}/${retries}) after ${wait}ms`);
      await new Promise((r) => setTimeout(r, wait));
      attempt += 1;
      continue;
    }
    if (res.status === 429) {
      let data: unknown = null;
      try {
        data = await res.json();
      } catch {
        data = null;
      }
      throw new ApiError(messageOf(data) ?? "Rate limited", 429, data);
    }
    if (!res.ok) {
      const data = await readErrorBody(res);
      throw new ApiError(messageOf(data) ?? `HTTP ${res.status}`, res.status, data);
    }
    if (raw) return res as T;
    if (res.status === 204) return undefined as T;
    return (await res.json()) as T;
  }
}

function messageOf(data: unknown): string | null {
  if (data && typeof data === "object" && "message" in data) {
    const m = (data as { message: unknown }).message;
    if (typeof m === "string") return m;
  }
  return null;
}
