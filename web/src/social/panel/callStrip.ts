// The call strip's two actions that leave the panel: going to the call's place and
// disconnecting, written against the call adapter.
import type { CallAdapter, CallView } from "../../calls";

export const MARK_CHANNEL_LEFT = "markChannelAsLeft";
export const CLEAR_SELECTED_CHANNEL = "clearSelectedChannel";

/** Where pressing the strip's text leads; null when the call's place is unknown. */
export function callRoute(view: CallView): string | null {
  const place = view.place;
  if (place?.kind === "direct") {
    const other = place.recipientId || place.initiatorId;
    return other ? `/dm/${encodeURIComponent(other)}` : null;
  }
  const serverId = (place?.kind === "channel" && place.serverId) || view.roomPlace?.serverId;
  const channelId = (place?.kind === "channel" && place.channelId) || view.roomPlace?.channelId;
  return serverId && channelId ? `/servers/${encodeURIComponent(serverId)}/channels/${encodeURIComponent(channelId)}` : null;
}

export type DisconnectDeps = {
  adapter: Pick<CallAdapter, "callLocation" | "leaveCall" | "hasCurrentCall" | "disconnectRoom">;
  pathname: string;
  navigate: (to: string, opts: { replace: boolean }) => void;
  emit?: (event: Event) => void;
};

/** Leaves the call and moves off its channel; false when leaving failed (nothing moves then). */
export async function disconnectFromCall({ adapter, pathname, navigate, emit = (e) => window.dispatchEvent(e) }: DisconnectDeps): Promise<boolean> {
  const at = adapter.callLocation();
  const detail = { serverId: at?.serverId ?? null, channelId: at?.channelId ?? null };
  // The server page drops its selection of the channel before the call goes.
  if (detail.serverId && detail.channelId) emit(new CustomEvent(MARK_CHANNEL_LEFT, { detail }));
  emit(new CustomEvent(CLEAR_SELECTED_CHANNEL, { detail }));
  try {
    await adapter.leaveCall();
    if (!adapter.hasCurrentCall()) adapter.disconnectRoom();
  } catch {
    return false;
  }
  const fromPath = /^\/servers\/([^/?#]+)/.exec(pathname)?.[1];
  const to = detail.serverId ? `/servers/${encodeURIComponent(detail.serverId)}` : fromPath ? `/servers/${fromPath}` : "/dashboard";
  navigate(to, { replace: true });
  return true;
}
