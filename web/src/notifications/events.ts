// Processors of the notifications area: a push plays the kind's sound and, when the window is
// in the background, shows a desktop notification; a new inbox entry updates the inbox. Both
// may bring up the soft prompt. Nothing here interrupts message handling: failures are logged.
import type { RouterContext } from "../core/gateway/eventRouter";
import type { OwnerProcessors } from "../core/gateway/routingTable";
import { createLogger } from "../core/logger";
import { toPlainText } from "../messages";
import { getFriends, getPendingRequests, getPresence, pathShowsDm } from "../social";
import { onInboxEntryArrived, type InboxEntry } from "./inboxState";
import { playNotificationSound, type SoundKind } from "./notificationSounds";
import { sendNotification } from "./notificationService";
import { checkPushPrompt } from "./pushPrompt";

const log = createLogger("NotificationProc");

type Row = Record<string, unknown>;
type Mention = { id: string; username?: string; name?: string };

const obj = (v: unknown): Row => (v && typeof v === "object" && !Array.isArray(v) ? (v as Row) : {});
const str = (v: unknown): string | undefined => (typeof v === "string" && v ? v : typeof v === "number" ? String(v) : undefined);

const windowFocused = (): boolean => typeof document !== "undefined" && document.hasFocus();
const currentPath = (): string => (typeof window !== "undefined" ? window.location.pathname : "");

/** Whether the path shows exactly this channel (a longer id sharing the prefix is another channel). */
export function pathShowsChannel(path: string, serverId: string, channelId: string): boolean {
  for (const prefix of [`/servers/${serverId}/channels/${channelId}`, `/servers/${encodeURIComponent(serverId)}/channels/${encodeURIComponent(channelId)}`]) {
    if (path === prefix || path.startsWith(`${prefix}/`)) return true;
  }
  return false;
}

export function soundKindOf(type: string | undefined, data: Row): SoundKind | null {
  if (type === "dm_message") return "dm";
  if (str(data.serverId) && str(data.channelId)) return "channel";
  return null;
}

/** Whether the user is looking at the conversation the push is about. */
function lookingAt(kind: SoundKind, data: Row): boolean {
  if (!windowFocused()) return false;
  const path = currentPath();
  if (kind === "dm") {
    const sender = str(data.senderId);
    return !!sender && pathShowsDm(path, sender);
  }
  return pathShowsChannel(path, str(data.serverId)!, str(data.channelId)!);
}

const MENTION_IDS = /<@!?([^>\s]+)>/g;

/** The body as plain text; mentioned people by the push's own list, else the presence map. */
export function plainBody(body: string, data: Row): string {
  const given: Mention[] = (Array.isArray(data.mentions) ? data.mentions : [])
    .map(obj)
    .filter((m) => str(m.id))
    .map((m) => ({ id: str(m.id)!, username: str(m.username), name: str(m.name) }));
  const known = new Set(given.filter((m) => m.username || m.name).map((m) => m.id));
  const fromPresence: Mention[] = [];
  for (const [, id] of body.matchAll(MENTION_IDS)) {
    if (!id || known.has(id)) continue;
    known.add(id);
    const username = str(getPresence(id).username);
    if (username) fromPresence.push({ id, username });
  }
  return toPlainText(body, { mentions: [...given.filter((m) => m.username || m.name), ...fromPresence] });
}

async function refreshFriends(type: string): Promise<void> {
  try {
    const loads = type === "friend_accepted" ? [getPendingRequests(), getFriends()] : [getPendingRequests()];
    for (const r of await Promise.all(loads)) {
      if (r && (r as { success?: unknown }).success === false) log.error("Failed to refresh friends:", (r as { error?: unknown }).error);
    }
  } catch (e) {
    log.error("Failed to refresh friends:", e);
  }
}

function refreshes(type: string | undefined, data: Row, ctx: RouterContext | undefined): void {
  if (type === "friend_request" || type === "friend_accepted") void refreshFriends(type);
  const serverId = str(data.serverId);
  const qc = ctx?.queryClient;
  if (!serverId || !qc) return;
  if (type === "task_assigned") void qc.invalidateQueries({ queryKey: ["tasks", serverId] });
  if (type === "event_invite") void qc.invalidateQueries({ queryKey: ["events", serverId] });
}

/** Tag and deep link of a push's notification. */
export function notificationTarget(type: string | undefined, data: Row, now: number = Date.now()): { tag: string; deepLink?: string } {
  const tag = str(data.messageId) ?? str(data.taskId) ?? str(data.eventId) ?? `corvel-${now}`;
  const sender = str(data.senderId);
  const serverId = str(data.serverId);
  const channelId = str(data.channelId);
  const n = encodeURIComponent(tag);
  if (type === "dm_message" && sender) return { tag, deepLink: `corvel://dm/${sender}?n=${n}` };
  if (serverId && channelId) return { tag, deepLink: `corvel://channels/${serverId}/${channelId}?n=${n}` };
  return { tag };
}

export async function onPushNotification(payload: unknown, ctx?: RouterContext): Promise<void> {
  const p = obj(payload);
  const type = str(p.type);
  const data = obj(p.data);
  try {
    refreshes(type, data, ctx);
  } catch (e) {
    log.error("Failed to refresh friends:", e);
  }
  const kind = soundKindOf(type, data);
  if (kind && !lookingAt(kind, data)) void playNotificationSound(kind);
  if (!windowFocused()) {
    try {
      const body = plainBody(typeof p.body === "string" ? p.body : "", data);
      const { tag, deepLink } = notificationTarget(type, data);
      const avatar = str(data.senderAvatar);
      await sendNotification({
        title: str(p.title) ?? "Corvel",
        body,
        ...(avatar ? { icon: avatar } : {}),
        tag,
        ...(deepLink ? { deepLink } : {}),
        onClick: () => window.dispatchEvent(new CustomEvent("notificationClicked", { detail: { type, ...data } })),
      });
    } catch (e) {
      log.error("Failed to show notification:", e);
    }
  }
  await checkPushPrompt();
}

export async function onNotificationCreate(payload: unknown): Promise<void> {
  log.debug("NOTIFICATION_CREATE received");
  const p = obj(payload);
  if (p.inbox && typeof p.inbox === "object") onInboxEntryArrived(p.inbox as InboxEntry);
  await checkPushPrompt();
}

export const notificationProcessors: OwnerProcessors = {
  notifications: {
    PUSH_NOTIFICATION: (payload, ctx) => void onPushNotification(payload, ctx),
    NOTIFICATION_CREATE: (payload) => void onNotificationCreate(payload),
  },
};
