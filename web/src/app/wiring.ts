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
import { startChatOverlay, stopChatOverlay } from "../messages/overlayFeed";
import { resetQueue } from "../messages/send/messageQueue";
import { resetRootSession, setRootHooks } from "./rootHooks";
import { registerGatewayTestHooks } from "./gatewayTestHooks";
import { registerServerTestHooks } from "./serverTestHooks";
import { registerSessionTestHooks } from "./sessionTestHooks";
import { registerSendTestHooks } from "./sendTestHooks";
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
  { name: "send queue", reset: resetQueue, whenForced: false },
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
  setRootHooks({
    getServers: () => switcherServers(getServerState().servers),
    subscribeServers: (fn) => serverStoreState.subscribe((now, before) => {
      if (now.servers !== before.servers) fn();
    }),
    getChannelMap: () => switcherChannels(getServerState().serverChannels),
    clearServerData: resetServerArea,
    startChatOverlayFeed: () => void startChatOverlay(),
    stopChatOverlayFeed: stopChatOverlay,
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
    registerSendTestHooks();
  }
}
