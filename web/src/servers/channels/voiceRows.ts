// Voice and video rows: clicks too close together, a newer click replacing a pending one,
// and joining the channel an admin moved the user to.
import { t } from "@lingui/core/macro";
import { callAdapter } from "../../calls";
import { showToast } from "../../ui/dialogs";
import { serverHooks } from "../hooks";
import { checkPermission } from "../permissionState";
import type { Channel } from "../types";
import { channelListHooks } from "./listHooks";

export const VOICE_CLICK_GUARD_MS = 100;
export const AUTO_JOIN_KEY = "autoJoinAfterMove";
export const AUTO_JOIN_DELAY_MS = 1000;
export const AUTO_JOIN_MAX_AGE_MS = 10_000;

let lastClick = -Infinity;
let pending: AbortController | null = null;

/** Whether a click at `now` counts; clicks within 100 ms of the previous one do not. */
export function acceptVoiceClick(now: number): boolean {
  const ok = now - lastClick >= VOICE_CLICK_GUARD_MS;
  lastClick = now;
  return ok;
}

export type VoiceClickContext = { preview: boolean; member: boolean; open: () => void };

export async function clickVoiceChannel(channel: Channel, ctx: VoiceClickContext, now = Date.now()): Promise<void> {
  if (!acceptVoiceClick(now)) return;
  if (ctx.preview) {
    showToast(ctx.member ? t`Switch to full chat to join voice.` : t`Join the server to join voice channels.`, "info");
    return;
  }
  const here = callAdapter.callLocation();
  if (callAdapter.inCall() && here?.channelId === channel.id) {
    ctx.open();
    return;
  }
  if (!checkPermission(channel.serverId, "CONNECT", channel.id)) {
    showToast(t`You do not have permission to connect to this voice channel`, "error");
    return;
  }
  pending?.abort();
  const mine = new AbortController();
  pending = mine;
  ctx.open();
  const joined = await serverHooks.joinVoiceChannel(channel.serverId, channel.id).catch(() => false);
  if (mine.signal.aborted) return;
  pending = null;
  if (!joined) showToast(t`Failed to join call`, "error");
  else channelListHooks.openVoiceView(channel.serverId, channel.id);
}

/** Reads and removes the move marker when it names this channel and is under 10 s old. */
export function takeAutoJoin(channelId: string, now = Date.now(), storage: Storage = sessionStorage): boolean {
  let raw: string | null = null;
  try {
    raw = storage.getItem(AUTO_JOIN_KEY);
  } catch {
    return false;
  }
  if (!raw) return false;
  let v: unknown;
  try {
    v = JSON.parse(raw);
  } catch {
    return false;
  }
  const mark = v && typeof v === "object" ? (v as { channelId?: unknown; timestamp?: unknown }) : {};
  if (mark.channelId !== channelId || typeof mark.timestamp !== "number" || now - mark.timestamp >= AUTO_JOIN_MAX_AGE_MS || now < mark.timestamp) return false;
  try {
    storage.removeItem(AUTO_JOIN_KEY);
  } catch {
    /* the join goes ahead; the marker expires on its own */
  }
  return true;
}

export async function autoJoinAfterMove(channel: Channel): Promise<void> {
  if (!takeAutoJoin(channel.id)) return;
  const joined = await serverHooks.joinVoiceChannel(channel.serverId, channel.id).catch(() => false);
  if (!joined) showToast(t`Moved, but could not join the voice channel`, "error");
}

/** For tests: forget the last click and any pending join. */
export function resetVoiceClicks(): void {
  lastClick = -Infinity;
  pending = null;
}
