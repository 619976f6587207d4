// Registrable domains of the built-in backends, worked out from the public-suffix
// rules at build time so the client ships no suffix list of its own.
import { getDomain, parse } from "tldts";

export type BackendTrust = { bases: string[]; domains: string[]; ipHosts: string[] };

export function builtInBases(primary: string, alternates: string): string[] {
  const strip = (s: string) => s.replace(/\/+$/, "");
  const alt = alternates.split(",").map((s) => strip(s.trim())).filter((s) => s !== "");
  return [strip(primary), ...alt];
}

export function backendTrust(cfg: { apiUrl: string; alternateApiUrls: string }): BackendTrust {
  const trust: BackendTrust = { bases: builtInBases(cfg.apiUrl, cfg.alternateApiUrls), domains: [], ipHosts: [] };
  for (const base of trust.bases) {
    let host: string;
    try {
      host = new URL(base).hostname.toLowerCase();
    } catch {
      continue;
    }
    if (parse(host.replace(/^\[|\]$/g, "")).isIp) {
      if (!trust.ipHosts.includes(host)) trust.ipHosts.push(host);
      continue;
    }
    // A host under no known suffix (e.g. a single label) trusts only itself.
    const domain = getDomain(host, { allowPrivateDomains: true }) ?? host;
    if (!trust.domains.includes(domain)) trust.domains.push(domain);
  }
  return trust;
}
