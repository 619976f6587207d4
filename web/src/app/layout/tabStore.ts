// The title strip's tabs: one per server or conversation the user keeps at hand, kept
// across restarts. The active tab follows the route; one unpinned conversation tab is
// reused for whichever conversation opens next.
import { createStore } from "zustand/vanilla";
import { createJSONStorage, persist } from "zustand/middleware";
import { useStore } from "zustand";

export type TabKind = "server" | "dm";
export type Tab = { id: string; kind: TabKind; targetId: string; channelId?: string; pinned?: boolean };
type TabFields = { tabs: Tab[]; activeTabId: string | null };

export type TabStore = TabFields & {
  addTab: (kind: TabKind, targetId: string, opts?: { channelId?: string; pinned?: boolean }) => string;
  closeTab: (id: string) => void;
  setActive: (id: string | null) => void;
  syncActiveTabLocation: (kind: TabKind, targetId: string, channelId?: string) => void;
  setTabs: (tabs: Tab[]) => void;
  findTabByServer: (serverId: string) => Tab | undefined;
  findTabByDm: (userId: string) => Tab | undefined;
  findAutoDmTab: () => Tab | undefined;
};

export const TABS_KEY = "corvel-server-tabs";

export function newTabId(): string {
  const c = globalThis.crypto as Crypto | undefined;
  if (c && typeof c.randomUUID === "function") return c.randomUUID();
  return `tab-${Math.random().toString(36).slice(2, 10)}${Date.now().toString(36)}`;
}

/** Version 1 kept server tabs only; entries without a string id and server id are dropped. */
export function migrateTabs(persisted: unknown, version: number): TabFields {
  const src = (persisted && typeof persisted === "object" ? persisted : {}) as { tabs?: unknown; activeTabId?: unknown };
  const list = Array.isArray(src.tabs) ? src.tabs : [];
  let tabs: Tab[];
  if (version < 2) {
    tabs = [];
    for (const raw of list) {
      const e = raw as { id?: unknown; serverId?: unknown; channelId?: unknown } | null;
      if (!e || typeof e.id !== "string" || typeof e.serverId !== "string") continue;
      const tab: Tab = { id: e.id, kind: "server", targetId: e.serverId };
      if (typeof e.channelId === "string" && e.channelId) tab.channelId = e.channelId;
      tabs.push(tab);
    }
  } else {
    tabs = list as Tab[];
  }
  const active = typeof src.activeTabId === "string" && tabs.some((t) => t.id === src.activeTabId) ? src.activeTabId : null;
  return { tabs, activeTabId: active };
}

/** The position that becomes active when the tab at `index` goes: the same place, else the one before. */
export function neighbourAfterClose(tabs: readonly Tab[], index: number): Tab | null {
  const rest = tabs.filter((_, i) => i !== index);
  return rest[index] ?? rest[index - 1] ?? null;
}

const seg = encodeURIComponent;

export function tabRoute(tab: Pick<Tab, "kind" | "targetId" | "channelId">): string {
  if (tab.kind === "dm") return `/dm/${seg(tab.targetId)}`;
  return tab.channelId ? `/servers/${seg(tab.targetId)}/channels/${seg(tab.channelId)}` : `/servers/${seg(tab.targetId)}`;
}

export type RouteTarget = { kind: "server"; serverId: string; channelId?: string } | { kind: "dm"; userId: string } | null;

function decode(part: string): string | null {
  try {
    return decodeURIComponent(part);
  } catch {
    return null;
  }
}

/** What a path shows, as far as tabs care; /servers/discover is a screen, not a server. */
export function routeTarget(pathname: string): RouteTarget {
  const parts = pathname.split("/").filter(Boolean);
  if (parts[0] === "servers" && parts[1] && parts[1] !== "discover") {
    const serverId = decode(parts[1]);
    if (!serverId) return null;
    const channelId = parts[2] === "channels" && parts[3] ? decode(parts[3]) : null;
    return channelId ? { kind: "server", serverId, channelId } : { kind: "server", serverId };
  }
  if (parts[0] === "dm" && parts[1]) {
    const userId = decode(parts[1]);
    return userId ? { kind: "dm", userId } : null;
  }
  return null;
}

export const tabStore = createStore<TabStore>()(
  persist(
    (set, get) => ({
      tabs: [],
      activeTabId: null,
      addTab: (kind, targetId, opts = {}) => {
        const tab: Tab = { id: newTabId(), kind, targetId };
        if (opts.channelId) tab.channelId = opts.channelId;
        if (kind === "dm") tab.pinned = !!opts.pinned;
        set({ tabs: [...get().tabs, tab], activeTabId: tab.id });
        return tab.id;
      },
      closeTab: (id) => {
        const { tabs, activeTabId } = get();
        const index = tabs.findIndex((t) => t.id === id);
        if (index < 0) return;
        const next = activeTabId === id ? (neighbourAfterClose(tabs, index)?.id ?? null) : activeTabId;
        set({ tabs: tabs.filter((t) => t.id !== id), activeTabId: next });
      },
      setActive: (id) => set({ activeTabId: id }),
      syncActiveTabLocation: (kind, targetId, channelId) => {
        const { tabs, activeTabId } = get();
        set({
          tabs: tabs.map((t) => {
            if (t.id !== activeTabId) return t;
            const next: Tab = { ...t, kind, targetId };
            if (channelId) next.channelId = channelId;
            else delete next.channelId;
            return next;
          }),
        });
      },
      setTabs: (tabs) => {
        const active = get().activeTabId;
        set({ tabs: [...tabs], activeTabId: tabs.some((t) => t.id === active) ? active : null });
      },
      findTabByServer: (serverId) => get().tabs.find((t) => t.kind === "server" && t.targetId === serverId),
      findTabByDm: (userId) => get().tabs.find((t) => t.kind === "dm" && t.targetId === userId),
      findAutoDmTab: () => get().tabs.find((t) => t.kind === "dm" && !t.pinned),
    }),
    {
      name: TABS_KEY,
      version: 2,
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => ({ tabs: s.tabs, activeTabId: s.activeTabId }),
      migrate: (persisted, version) => migrateTabs(persisted, version) as TabStore,
    },
  ),
);

/** Sign-out: the next account never sees this one's servers and conversations in the strip. */
export function resetTabs(): void {
  tabStore.setState({ tabs: [], activeTabId: null });
}

export function useTabStore<T>(pick: (s: TabStore) => T): T {
  return useStore(tabStore, pick);
}

/**
 * Brings the tabs in line with a route the user reached by other means than the strip.
 * Server routes reuse or add the server's tab; conversation routes reuse the user's tab,
 * else retarget the one unpinned conversation tab, else add one; other routes leave no
 * tab active.
 */
export function syncTabsToRoute(pathname: string): void {
  const s = tabStore.getState();
  const target = routeTarget(pathname);
  if (!target) {
    if (s.activeTabId !== null) s.setActive(null);
    return;
  }
  if (target.kind === "server") {
    const tab = s.findTabByServer(target.serverId);
    if (!tab) {
      s.addTab("server", target.serverId, { channelId: target.channelId });
      return;
    }
    if (s.activeTabId !== tab.id) s.setActive(tab.id);
    if (target.channelId && tab.channelId !== target.channelId) s.syncActiveTabLocation("server", target.serverId, target.channelId);
    return;
  }
  const own = s.findTabByDm(target.userId);
  if (own) {
    if (s.activeTabId !== own.id) s.setActive(own.id);
    return;
  }
  const auto = s.findAutoDmTab();
  if (auto) {
    s.setActive(auto.id);
    s.syncActiveTabLocation("dm", target.userId);
    return;
  }
  s.addTab("dm", target.userId, { pinned: false });
}

export const DRAG_SERVER = "application/x-corvel-server";
export const DRAG_DM = "application/x-corvel-dm";
export type DropTarget = { kind: "server"; id: string } | { kind: "dm"; id: string };

type DataSource = { types: readonly string[]; getData(format: string): string };

function idFrom(json: string, key: "serverId" | "userId"): string | null {
  try {
    const v = (JSON.parse(json) as Record<string, unknown> | null)?.[key];
    return typeof v === "string" && v.length > 0 ? v : null;
  } catch {
    return null;
  }
}

/** Whether a drag carries anything the strip takes (only the types are readable while dragging). */
export function acceptsDrag(types: readonly string[]): boolean {
  return types.includes(DRAG_SERVER) || types.includes(DRAG_DM) || types.includes("text/plain");
}

/** A dropped server or conversation; drops come from other programs too, so anything odd is null. */
export function parseDrop(data: DataSource): DropTarget | null {
  const read = (f: string) => {
    try {
      return data.types.includes(f) ? data.getData(f) : "";
    } catch {
      return "";
    }
  };
  const server = read(DRAG_SERVER);
  if (server) {
    const id = idFrom(server, "serverId");
    if (id) return { kind: "server", id };
  }
  const dm = read(DRAG_DM);
  if (dm) {
    const id = idFrom(dm, "userId");
    if (id) return { kind: "dm", id };
  }
  const text = read("text/plain").trim();
  for (const [prefix, kind] of [["corvel-server:", "server"], ["corvel-dm:", "dm"]] as const) {
    if (text.startsWith(prefix)) {
      const id = text.slice(prefix.length).trim();
      return id ? { kind, id } : null;
    }
  }
  return null;
}

/**
 * Activates or adds the tab of a dropped or picked server or conversation and answers
 * the route to open. A conversation chosen this way gets a pinned tab of its own.
 */
export function openTabFor(target: DropTarget): string {
  const s = tabStore.getState();
  if (target.kind === "server") {
    const tab = s.findTabByServer(target.id);
    if (tab) {
      s.setActive(tab.id);
      return tabRoute(tab);
    }
    s.addTab("server", target.id);
    return tabRoute({ kind: "server", targetId: target.id });
  }
  const tab = s.findTabByDm(target.id);
  if (tab) s.setActive(tab.id);
  else s.addTab("dm", target.id, { pinned: true });
  return tabRoute({ kind: "dm", targetId: target.id });
}
