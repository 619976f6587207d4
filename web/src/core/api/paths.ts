// Every value that goes into a REST path passes through here: ids from routes, deep
// links or invites must never add, remove or climb path segments.
import { ApiError } from "./apiError";

export type PathParam = string | number;

/** One path segment, percent-encoded; empty, "." and ".." are refused before any request. */
export function pathSegment(value: PathParam | null | undefined): string {
  const s = value === null || value === undefined ? "" : String(value);
  if (s === "" || s === "." || s === "..") throw new ApiError(`Invalid path parameter "${s}"`, 400);
  return encodeURIComponent(s);
}

/** A key that holds slashes (a stored file's key): each part checked, then joined with "/". */
export function slashedPath(value: string): string {
  return String(value ?? "").split("/").map(pathSegment).join("/");
}

/** A prefix URL followed by segments, each encoded: `withSegments(SERVER_ROLES, id, "roles")`. */
export function withSegments(prefix: string, ...segments: PathParam[]): string {
  return prefix + segments.map((s) => `/${pathSegment(s)}`).join("");
}

/** Appends a query string; undefined and null values are left out. */
export function withQuery(url: string, params: Record<string, string | number | boolean | null | undefined>): string {
  const q = new URLSearchParams();
  for (const [k, v] of Object.entries(params)) if (v !== undefined && v !== null) q.append(k, String(v));
  const text = q.toString();
  return text === "" ? url : `${url}${url.includes("?") ? "&" : "?"}${text}`;
}
