// The quick switcher's results: local ones from the server list, channel map and friends,
// remote ones from the global search, merged and grouped.
import type { SwitcherChannel, SwitcherFriend, SwitcherServer } from "./rootHooks";

export type SwitcherResult = {
  id: string;
  type: "server" | "channel" | "user";
  name: string;
  icon?: string | null;
  serverId?: string;
  serverName?: string;
  subtitle?: string;
  avatarUrl?: string | null;
  userId?: string;
};

export type SwitcherSources = {
  servers: readonly SwitcherServer[];
  channelMap: ReadonlyMap<string, readonly SwitcherChannel[]>;
  friends: readonly SwitcherFriend[];
};

export function localResults(query: string, src: SwitcherSources): SwitcherResult[] {
  const q = query.trim().toLowerCase();
  const server = (s: SwitcherServer): SwitcherResult => ({ id: s.id, type: "server", name: s.name, icon: s.icon });
  if (!q) return src.servers.slice(0, 5).map(server);
  const out: SwitcherResult[] = src.servers.filter((s) => s.name.toLowerCase().includes(q)).map(server);
  const names = new Map(src.servers.map((s) => [s.id, s.name]));
  for (const [serverId, channels] of src.channelMap) {
    for (const c of channels) {
      if (c.name.toLowerCase().includes(q)) out.push({ id: c.id, type: "channel", name: c.name, serverId, serverName: names.get(serverId) });
    }
  }
  for (const f of src.friends) {
    const display = f.displayName ?? "";
    if (display.toLowerCase().includes(q) || f.username.toLowerCase().includes(q)) {
      out.push({ id: f.id, type: "user", name: display || f.username, subtitle: `@${f.username}`, avatarUrl: f.avatarUrl, userId: f.id });
    }
  }
  return out;
}

const str = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);

export function remoteResults(answer: unknown): SwitcherResult[] {
  const list = (answer as { results?: unknown } | null)?.results;
  if (!Array.isArray(list)) return [];
  return list
    .filter((r): r is Record<string, unknown> => !!r && typeof r === "object" && (typeof r.id === "string" || typeof r.id === "number"))
    .map((r) => {
      const type = r.type === "server" || r.type === "user" || r.type === "channel" ? r.type : "channel";
      return {
        id: String(r.id),
        type,
        name: str(r.name) ?? str(r.channelName) ?? str(r.username) ?? "",
        subtitle: str(r.serverName),
        serverName: str(r.serverName),
        serverId: str(r.serverId),
        avatarUrl: str(r.avatarUrl),
      };
    });
}

const ORDER = ["server", "channel", "user"] as const;

/** Local first, then remote ones not already listed, grouped servers, channels, people. */
export function mergeResults(local: readonly SwitcherResult[], remote: readonly SwitcherResult[]): SwitcherResult[] {
  const seen = new Set(local.map((r) => r.id));
  const all = [...local, ...remote.filter((r) => !seen.has(r.id))];
  return ORDER.flatMap((t) => all.filter((r) => r.type === t));
}

/** Where opening a result leads, or null (a channel without its server). */
export function resultRoute(r: SwitcherResult): string | null {
  const enc = encodeURIComponent;
  if (r.type === "server") return `/servers/${enc(r.id)}`;
  if (r.type === "channel") return r.serverId ? `/servers/${enc(r.serverId)}/channels/${enc(r.id)}` : null;
  return `/dm/${enc(r.userId ?? r.id)}`;
}
