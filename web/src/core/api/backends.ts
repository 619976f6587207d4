// Which REST backend this page talks to: the built-in primary, built-in alternates and
// mirrors the backends announce, with the probe's last choice taking effect on reload.
import * as rawConfig from "../config";

declare const __CORVEL_BACKEND_TRUST__: { bases: string[]; domains: string[]; ipHosts: string[] };

export const ACTIVE_BACKEND_KEY = "corvel-active-backend";
export const DISCOVERED_BACKENDS_KEY = "corvel-discovered-backends";

export function normaliseBase(url: string): string {
  return url.replace(/\/+$/, "");
}

export function parseAlternates(list: string): string[] {
  return list
    .split(",")
    .map((s) => normaliseBase(s.trim()))
    .filter((s) => s !== "");
}

export type TrustRules = { bases: readonly string[]; domains: readonly string[]; ipHosts: readonly string[] };

function isIpHost(host: string): boolean {
  return host.startsWith("[") || /^\d{1,3}(\.\d{1,3}){3}$/.test(host);
}

/**
 * A built-in backend, or an https URL whose host is (or lies under) the registrable
 * domain of a built-in backend. An IP address only matches a built-in backend's host.
 */
export function isTrustedUnder(rules: TrustRules, url: string): boolean {
  let u: URL;
  try {
    u = new URL(url);
  } catch {
    return false;
  }
  if (rules.bases.includes(normaliseBase(url))) return true;
  if (u.protocol !== "https:") return false;
  const host = u.hostname.toLowerCase();
  if (isIpHost(host)) return rules.ipHosts.includes(host);
  return rules.domains.some((d) => host === d || host.endsWith(`.${d}`));
}

export type BackendChoice = { candidates: string[]; active: string };

type StorageLike = Pick<Storage, "getItem">;

export function readDiscovered(storage: StorageLike | null, trusted: (url: string) => boolean): string[] {
  try {
    const raw = storage?.getItem(DISCOVERED_BACKENDS_KEY);
    if (!raw) return [];
    const list: unknown = JSON.parse(raw);
    if (!Array.isArray(list)) return [];
    return list.filter((v): v is string => typeof v === "string").map(normaliseBase).filter(trusted);
  } catch {
    return [];
  }
}

/** The candidates and the active backend, as fixed when the page loads. */
export function chooseBackends(opts: {
  primary: string;
  alternates: string[];
  pinned: boolean;
  storage: StorageLike | null;
  trusted: (url: string) => boolean;
}): BackendChoice {
  const primary = normaliseBase(opts.primary);
  if (opts.pinned) return { candidates: [primary], active: primary };
  const candidates = [...new Set([primary, ...opts.alternates, ...readDiscovered(opts.storage, opts.trusted)])];
  let active = primary;
  try {
    const stored = opts.storage?.getItem(ACTIVE_BACKEND_KEY);
    if (stored && candidates.includes(normaliseBase(stored))) active = normaliseBase(stored);
  } catch {
    /* unreadable storage: the primary */
  }
  return { candidates, active };
}

function localStore(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

const TRUST: TrustRules = __CORVEL_BACKEND_TRUST__;

export const PRIMARY_API_BACKEND: string = normaliseBase(rawConfig.PRIMARY_API_BACKEND);
export const ALTERNATE_API_BACKENDS: readonly string[] = parseAlternates(rawConfig.ALTERNATE_API_BACKENDS);
export const PIN_API_BACKEND: boolean = rawConfig.PIN_API_BACKEND.toLowerCase() === "true";
export const APP_URL: string = normaliseBase(rawConfig.APP_URL);
export const PREVIEW_URL: string = normaliseBase(rawConfig.PREVIEW_URL);

export function isTrustedBackendUrl(url: string): boolean {
  return isTrustedUnder(TRUST, url);
}

const choice = chooseBackends({
  primary: PRIMARY_API_BACKEND,
  alternates: [...ALTERNATE_API_BACKENDS],
  pinned: PIN_API_BACKEND,
  storage: localStore(),
  trusted: isTrustedBackendUrl,
});

export const API_BACKEND_CANDIDATES: readonly string[] = choice.candidates;
/** The backend of this page; a new choice takes effect only after a reload. */
export const API_BACKEND: string = choice.active;

/** Stores the trusted mirrors not yet known; returns the newly learned ones. */
export function rememberDiscoveredBackends(urls: readonly string[]): string[] {
  if (PIN_API_BACKEND) return [];
  try {
    const storage = window.localStorage;
    const stored = readDiscovered(storage, isTrustedBackendUrl);
    const fresh: string[] = [];
    for (const raw of urls) {
      if (typeof raw !== "string") continue;
      const url = normaliseBase(raw);
      if (!isTrustedBackendUrl(url)) continue;
      if (API_BACKEND_CANDIDATES.includes(url) || stored.includes(url) || fresh.includes(url)) continue;
      fresh.push(url);
    }
    if (fresh.length === 0) return [];
    storage.setItem(DISCOVERED_BACKENDS_KEY, JSON.stringify([...new Set([...stored, ...fresh])]));
    return fresh;
  } catch {
    return [];
  }
}

export function needsReloadForBackendSwitch(): boolean {
  try {
    const stored = window.localStorage.getItem(ACTIVE_BACKEND_KEY);
    return !!stored && normaliseBase(stored) !== API_BACKEND && isTrustedBackendUrl(stored);
  } catch {
    return false;
  }
}
