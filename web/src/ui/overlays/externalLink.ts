// The check before a link leaves the client. Links in messages are other users' text, so
// only web addresses may lead away, and only to a host the user trusts or after asking.
import { createStore } from "zustand/vanilla";
import { ALTERNATE_API_BACKENDS, APP_URL, PREVIEW_URL, PRIMARY_API_BACKEND } from "../../core/config";

export const TRUSTED_DOMAINS_KEY = "corvel-trusted-domains";

type LinkState = { isOpen: boolean; url: string; domain: string };
export const externalLinkStore = createStore<LinkState>()(() => ({ isOpen: false, url: "", domain: "" }));

function hostOf(address: string): string | null {
  try {
    return new URL(address).hostname.toLowerCase() || null;
  } catch {
    return null;
  }
}

export function builtInTrustedHosts(): string[] {
  const addresses = [APP_URL, PREVIEW_URL, PRIMARY_API_BACKEND, ...ALTERNATE_API_BACKENDS.split(",")].map((s) => s.trim()).filter(Boolean);
  return [...new Set(["localhost", ...addresses.map(hostOf).filter((h): h is string => !!h)])];
}

export function storedTrustedHosts(): string[] {
  try {
    const v: unknown = JSON.parse(localStorage.getItem(TRUSTED_DOMAINS_KEY) ?? "[]");
    return Array.isArray(v) ? v.filter((h): h is string => typeof h === "string").map((h) => h.toLowerCase()) : [];
  } catch {
    return [];
  }
}

export function trustHost(host: string): void {
  const list = storedTrustedHosts();
  const h = host.toLowerCase();
  if (list.includes(h)) return;
  try {
    localStorage.setItem(TRUSTED_DOMAINS_KEY, JSON.stringify([...list, h]));
  } catch {
    // Not kept: the link still opens, the question comes again next time.
  }
}

export type LinkDecision = { action: "open" } | { action: "refuse" } | { action: "ask"; url: string; host: string };

/** What a click on `raw` leads to, against the page's own address. */
export function decideLink(raw: string, page: string = window.location.href, trusted: readonly string[] = [...builtInTrustedHosts(), ...storedTrustedHosts()]): LinkDecision {
  let url: URL;
  let base: URL;
  try {
    base = new URL(page);
    url = new URL(raw, base);
  } catch {
    return { action: "refuse" };
  }
  // Compared by scheme and host: the shell's own scheme has an opaque ("null") origin.
  if (url.protocol === base.protocol && url.host !== "" && url.host === base.host) return { action: "open" };
  if (url.protocol === "mailto:" || url.protocol === "tel:") return { action: "open" };
  if (url.protocol !== "http:" && url.protocol !== "https:") return { action: "refuse" };
  const host = url.hostname.toLowerCase();
  if (trusted.includes(host)) return { action: "open" };
  return { action: "ask", url: url.href, host };
}

/** True when the caller may open the link itself; false when it was refused or the dialog asks first. */
export function confirmExternalLink(raw: string): boolean {
  const d = decideLink(raw);
  if (d.action === "open") return true;
  if (d.action === "ask") externalLinkStore.setState({ isOpen: true, url: d.url, domain: d.host });
  return false;
}

export function closeLinkDialog(): void {
  externalLinkStore.setState({ isOpen: false, url: "", domain: "" });
}

/** A new window with neither opener nor referrer; the desktop shell hands it to the browser. */
export function openOutside(url: string): void {
  window.open(url, "_blank", "noopener,noreferrer");
}
