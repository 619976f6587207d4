// GIF and GIPHY sticker searches through the platform (the client holds no key for the
// outside services), the page-long caches of search pages, and the URLs a result gives.
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { withQuery } from "../../core/api/paths";
import { createLogger } from "../../core/logger";
import type { GifResult, StickerRecord } from "./types";

const log = createLogger("GifSearch");

export const GIF_PAGE_SIZE = 20;
export const FEATURED_LIMIT = 30;
export const TRENDING_CHIPS = 8;
export const GIPHY_LIMIT = 30;
export const SEARCH_DELAY_MS = 300;

const withoutQuery = (url: string) => url.split(/[?#]/, 1)[0]!;

/** What a chosen GIF sends: its `gif`, else `mp4`, else the result's own URL, without the query part. */
export function chosenGifUrl(r: GifResult): string {
  const f = r.media_formats;
  const url = f?.gif?.url || f?.mp4?.url || r.url || "";
  return withoutQuery(url);
}

/** The small picture of a result: `tinygif`, else `nanogif`, else `gif`. */
export function gifPreviewUrl(r: GifResult): string {
  const f = r.media_formats;
  return f?.tinygif?.url || f?.nanogif?.url || f?.gif?.url || r.url || "";
}

/** A GIPHY result as a sticker record: no server, no uploader. */
export function giphySticker(r: GifResult): StickerRecord {
  return {
    id: r.id,
    serverId: "",
    name: r.content_description || r.title || "Sticker",
    url: r.media_formats?.gif?.url || r.url || "",
    uploaderId: "",
    createdAt: "",
  };
}

const isResult = (x: unknown): x is GifResult => !!x && typeof (x as GifResult).id === "string";

type DataAnswer = { success?: boolean; data?: { results?: unknown; next?: unknown; tags?: unknown } };

async function dataOf(url: string): Promise<NonNullable<DataAnswer["data"]>> {
  const body = await apiFetch<DataAnswer>(url);
  if (!body || body.success === false || !body.data) throw new Error("unexpected answer");
  return body.data;
}

const resultsOf = (d: { results?: unknown }) => (Array.isArray(d.results) ? d.results.filter(isResult) : []);

export type GifPage = { results: GifResult[]; next: string };

// Search pages, per query, for the page's life: query → pages in order.
const gifCache = new Map<string, GifPage[]>();
let featured: GifResult[] | null = null;
let trending: string[] | null = null;

export function cachedGifPages(query: string): GifPage[] | undefined {
  return gifCache.get(query);
}

/** The next page of a search (the first without `pos`); kept for the page's life. */
export async function searchGifs(query: string, pos = ""): Promise<GifPage> {
  const pages = gifCache.get(query) ?? [];
  const have = pos ? pages.find((_, i) => pages[i - 1]?.next === pos) : pages[0];
  if (have) return have;
  const d = await dataOf(withQuery(API_ENDPOINTS.TENOR_SEARCH, { q: query, limit: GIF_PAGE_SIZE, pos: pos || undefined }));
  const page = { results: resultsOf(d), next: typeof d.next === "string" ? d.next : "" };
  // A page that arrives after another search of the same query filled it stays out.
  const now = gifCache.get(query) ?? [];
  if ((pos === "" && now.length === 0) || (pos !== "" && now.at(-1)?.next === pos)) gifCache.set(query, [...now, page]);
  return page;
}

export async function featuredGifs(): Promise<GifResult[]> {
  if (featured) return featured;
  const d = await dataOf(withQuery(API_ENDPOINTS.TENOR_FEATURED, { limit: FEATURED_LIMIT }));
  featured = resultsOf(d);
  return featured;
}

export async function trendingTerms(): Promise<string[]> {
  if (trending) return trending;
  const d = await dataOf(API_ENDPOINTS.TENOR_TRENDING);
  trending = Array.isArray(d.results) ? d.results.filter((x): x is string => typeof x === "string") : [];
  return trending;
}

/** Tells the service a GIF was shared; nothing depends on it working. */
export function registerGifShare(id: string, query: string): void {
  apiFetch(API_ENDPOINTS.TENOR_SHARE, { method: "POST", body: { id, q: query } }).catch((e: unknown) => log.warn("GIF share registration failed:", e));
}

export async function giphyTrending(): Promise<GifResult[]> {
  return resultsOf(await dataOf(withQuery(API_ENDPOINTS.GIPHY_STICKERS_TRENDING, { limit: GIPHY_LIMIT })));
}

export async function giphySearch(query: string): Promise<GifResult[]> {
  return resultsOf(await dataOf(withQuery(API_ENDPOINTS.GIPHY_STICKERS_SEARCH, { q: query, limit: GIPHY_LIMIT })));
}

export function resetGifCachesForTests(): void {
  gifCache.clear();
  featured = null;
  trending = null;
}
