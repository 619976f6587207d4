// The main page's composition: which area supplies each step the session and the gateway
// leave to others, and the stores a sign-out resets. Nothing wires itself on import; the
// entry calls wireClient once, before the root mounts.
import { TEST_HOOKS } from "../core/config";
import { setGatewayHooks } from "../core/gateway/gatewayHooks";
import { gatewaySession } from "../core/gateway/sessionAdapter";
import { socketService } from "../core/gateway/socketService";
import { setSessionHooks, type SignOutReset } from "../core/session/sessionHooks";
import { resetLanguagePacks } from "../core/languagePackState";
import {
  getServerState,
  initializeWithPersistedData,
  installPermissionDiagnostics,
  joinServerByInvite,
  resetServerArea,
  serverStoreState,
  setNavigationFunction,
  type ServerStoreFields,
} from "../servers";
import { openConfirmDialog, openPromptDialog, showAlert, showToast } from "../ui/dialogs";
import { closeQuickSwitcher } from "../ui/quickSwitcherStore";
import { ContextMenuHost, LinkDialog, ModalHost, TooltipLayer } from "../ui/overlays";
import { AppLayout } from "./layout/AppLayout";
import { TitleStrip } from "./layout/TitleStrip";
import { setLayoutHooks } from "./layout/layoutHooks";
import type { CountSource } from "./layout/tabCounts";
import { resetRootSession, setRootHooks } from "./rootHooks";
import { setRootSlots } from "./slots";
import { registerGatewayTestHooks } from "./gatewayTestHooks";
import { registerLayoutTestHooks } from "./layoutTestHooks";
import { registerServerTestHooks } from "./serverTestHooks";
import { registerSessionTestHooks } from "./sessionTestHooks";
import { registerTestHook } from "./testHooks";

// Each area adds its per-user store here, in the order they are reset. The send queue's
// entry has whenForced false: a forced local sign-out keeps the unsent messages.
export const SIGN_OUT_RESETS: readonly SignOutReset[] = [
  { name: "root session", reset: resetRootSession, whenForced: true },
  { name: "quick switcher", reset: closeQuickSwitcher, whenForced: true },
  { name: "language packs", reset: resetLanguagePacks, whenForced: true },
  // Servers, channels, the open channel, rights, roles and time-outs: the page stays, so
  // nothing of this account may reach the next one.
  { name: "servers", reset: resetServerArea, whenForced: true },
];

// The switcher reads these on every keystroke: map the store's lists again only when they change.
function lastOf<A extends object, R>(make: (a: A) => R): (a: A) => R {
  let from: A | null = null;
  let made!: R;
  return (a) => {
    if (a !== from) [from, made] = [a, make(a)];
    return made;
  };
}
const switcherServers = lastOf((servers: ServerStoreFields["servers"]) =>
  servers.map((x) => ({ id: x.id, name: x.name ?? "", icon: x.icon ?? null })),
);
const switcherChannels = lastOf(
  (byServer: ServerStoreFields["serverChannels"]) =>
    new Map(
      Object.entries(byServer).map(([id, list]) => [id, list.map((c) => ({ id: c.id, name: c.name ?? "", type: c.type ?? null }))]),
    ),
);

// The strip and the sidebar read the counts on every store change: one object per change of its parts.
let countsFrom: unknown[] = [];
let counts: CountSource | null = null;
function countSource(): CountSource {
  const s = getServerState();
  const parts = [s.serverChannels, s.unreadCounts, s.mentionCounts, s.serverUnreadTotals, s.dmUnreadCounts];
  if (!counts || parts.some((p, i) => p !== countsFrom[i])) {
    countsFrom = parts;
    counts = { serverChannels: s.serverChannels, unreadCounts: s.unreadCounts, mentionCounts: s.mentionCounts, serverUnreadTotals: s.serverUnreadTotals, dmUnreadCounts: s.dmUnreadCounts };
  }
  return counts;
}

let wired = false;

export function wireClient(): void {
  if (wired) return;
  wired = true;
  setSessionHooks({
    connectGateway: (userId) => void socketService.connect(userId),
    disconnectGateway: () => socketService.disconnect(),
    signOutResets: SIGN_OUT_RESETS,
  });
  setGatewayHooks({ activeServerId: () => getServerState().currentServer?.id ?? null });
  // The start of each user's session: last session's unread numbers do not carry over.
  gatewaySession.onUserChange((userId) => {
    if (userId) initializeWithPersistedData(userId);
  });
  installPermissionDiagnostics();
  setRootSlots({ TitleStrip, Layout: AppLayout, ModalStack: ModalHost, ContextMenu: ContextMenuHost, TooltipLayer, LinkDialog });
  // The servers area gives the strip its names and counts; friends, conversations, the
  // workspace and the notification permission keep their neutral defaults until their areas land.
  setLayoutHooks({
    getServers: () => getServerState().servers,
    subscribeServers: (fn) => serverStoreState.subscribe((now, before) => {
      if (now.servers !== before.servers) fn();
    }),
    getCounts: countSource,
    subscribeCounts: (fn) => {
      let seen = countSource();
      return serverStoreState.subscribe(() => {
        const now = countSource();
        if (now === seen) return;
        seen = now;
        fn();
      });
    },
  });
  setRootHooks({
    getServers: () => switcherServers(getServerState().servers),
    subscribeServers: (fn) => serverStoreState.subscribe((now, before) => {
      if (now.servers !== before.servers) fn();
    }),
    getChannelMap: () => switcherChannels(getServerState().serverChannels),
    clearServerData: resetServerArea,
    setNavigationFunction,
    joinServerByInvite: async (serverId) => {
      const res = await joinServerByInvite(serverId, true);
      if (res && res.success === false) throw new Error(res.error);
    },
  });
  if (TEST_HOOKS) {
    registerTestHook("dialogs", { openConfirmDialog, openPromptDialog, showAlert, showToast });
    registerSessionTestHooks();
    registerGatewayTestHooks();
    registerServerTestHooks();
    registerLayoutTestHooks();
  }
}
