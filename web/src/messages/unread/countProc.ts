// Count events from the server: per channel, per direct conversation, and a server's task
// and calendar activity. A count for what the user is reading right now is not raised.
import type { RouterContext } from "../../core/gateway/eventRouter";
import { getServerState } from "../../servers";
import { inView } from "../store/messageProc";
import { channelMeta, updateChannelUnreadCount, updateDmUnreadCount, updateMentionCount } from "./unreadActions";

type CountRecord = {
  channelId?: string;
  serverId?: string;
  action?: string;
  contentType?: string;
  count?: number;
  mentionCount?: number;
};

const num = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export function applyCountRecord(r: CountRecord): void {
  if (!r || typeof r !== "object") return;
  const channelId = typeof r.channelId === "string" && r.channelId ? r.channelId : null;
  if (num(r.mentionCount) && channelId) {
    updateMentionCount(channelId, r.mentionCount);
    if (!r.action) return;
  }
  const step = r.action === "decrement" ? -1 : 1;
  const s = getServerState();
  const serverId = r.serverId ?? (channelId ? channelMeta(channelId).serverId : null);
  const move = (key: string) => updateChannelUnreadCount(key, Math.max(0, (getServerState().unreadCounts[key] ?? 0) + step), serverId);
  switch (r.contentType) {
    case "channel":
      if (!channelId || (step === 1 && inView(channelId))) return;
      return move(channelId);
    case "dm":
      if (!channelId) return;
      if (num(r.count)) {
        if (!inView(channelId)) updateDmUnreadCount(channelId, r.count);
        return;
      }
      if (r.action === "decrement") updateDmUnreadCount(channelId, (s.dmUnreadCounts[channelId] ?? 0) - 1);
      return;
    case "task":
      if (r.serverId) move(`server:${r.serverId}:task`);
      return;
    case "calendar":
    case "event":
      if (r.serverId) move(`server:${r.serverId}:event`);
      return;
    default:
      if (!channelId) return;
      if (num(r.count)) updateChannelUnreadCount(channelId, r.count, serverId);
      else move(channelId);
  }
}

function markStale(context: RouterContext | undefined): void {
  void context?.queryClient?.invalidateQueries({ queryKey: ["userData", "unreadCounts"] });
}

export function processUnreadCountUpdate(payload: unknown, context?: RouterContext): void {
  applyCountRecord(payload as CountRecord);
  markStale(context);
}

export function processUnreadCountBatch(payload: unknown, context?: RouterContext): void {
  const updates = (payload as { updates?: unknown })?.updates;
  if (Array.isArray(updates)) for (const u of updates) applyCountRecord(u as CountRecord);
  markStale(context);
}

export const countProc = { UNREAD_COUNT_UPDATE: processUnreadCountUpdate, UNREAD_COUNT_BATCH: processUnreadCountBatch };
