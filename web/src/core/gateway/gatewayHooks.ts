// Steps of the gateway's upkeep and reconnect processing that belong to other areas
// (messages, members, points, read state, calls, presence). Each owner fills in its hook;
// until then they do nothing.

export type MemberRange = { serverId: string; start: number; end: number };

export type GatewayHooks = {
  /** The channels being viewed plus the active channel, each once. */
  viewedChannelIds: () => string[];
  /** Marks loaded channels outside `live` that are ready and at their newest as having newer messages. */
  markOtherChannelsStale: (live: readonly string[]) => void;
  /** A loaded channel that is ready and at its newest message. */
  isChannelAtNewest: (channelId: string) => boolean;
  fetchNewerMessages: (channelId: string) => Promise<unknown>;
  /** The server the user has open, if any. */
  activeServerId: () => string | null;
  subscribedMemberRange: () => MemberRange | null;
  requestMemberRange: (range: MemberRange) => void;
  pointsLoaded: () => boolean;
  reloadPoints: () => Promise<unknown>;
  rereadOwnPresence: () => Promise<unknown>;
  setCallStateUser: (userId: string | null) => void;
  startReadAckService: () => void;
  flushReadAcks: () => void;
  restoreInterruptedCall: () => void;
  startIdleDetection: (userId: string) => void;
  stopIdleDetection: () => void;
  /** A call is up and its voice link is not itself reconnecting. */
  isInCall: () => boolean;
};

const none = () => {};

export const gatewayHooks: GatewayHooks = {
  viewedChannelIds: () => [],
  markOtherChannelsStale: none,
  isChannelAtNewest: () => false,
  fetchNewerMessages: () => Promise.resolve(),
  activeServerId: () => null,
  subscribedMemberRange: () => null,
  requestMemberRange: none,
  pointsLoaded: () => false,
  reloadPoints: () => Promise.resolve(),
  rereadOwnPresence: () => Promise.resolve(),
  setCallStateUser: none,
  startReadAckService: none,
  flushReadAcks: none,
  restoreInterruptedCall: none,
  startIdleDetection: none,
  stopIdleDetection: none,
  isInCall: () => false,
};

export function setGatewayHooks(hooks: Partial<GatewayHooks>): void {
  Object.assign(gatewayHooks, hooks);
}
