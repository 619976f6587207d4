// Steps of server hydration and the server events whose stores belong to other areas
// (notifications, notes, keybinds, customization, pins, calls, voice, messages, screening,
// read state, members). The main page's wiring fills them; until then they do nothing.

export type LoadedMessage = Record<string, unknown>;

export type ServerHooks = {
  setUserNotificationPrefs: (prefs: unknown) => void;
  setServerNotificationDefaults: (defaults: Record<string, unknown>) => void;
  loadServerNotificationPrefs: (serverId: string) => void | Promise<unknown>;
  setUserNotes: (notes: unknown) => void;
  setUserKeybinds: (keybinds: unknown) => void;
  /** Every server's customization at once (session start) ... */
  setServerCustomizations: (byServer: Record<string, unknown>) => void;
  /** ... or one server's, replacing its entry. */
  setServerCustomization: (serverId: string, customization: unknown) => void;
  setTagDefinitions: (serverId: string, definitions: unknown[]) => void;
  addTagDefinition: (serverId: string, definition: Record<string, unknown>) => void;
  updateTagDefinition: (serverId: string, definition: Record<string, unknown>) => void;
  removeTagDefinition: (serverId: string, tagId: string) => void;
  channelPinsUpdate: (payload: unknown) => void;
  /** The channel of the call the user is in or joining, if any. */
  currentCallChannelId: () => string | null;
  /** The voice layer already followed a move to this channel (a VOICE_CHANNEL_MOVE arrived). */
  voiceFollowedMove: (toChannelId: string) => boolean;
  joinVoiceChannel: (serverId: string, channelId: string) => Promise<boolean>;
  leaveCall: () => void | Promise<unknown>;
  removeCallParticipant: (userId: string, channelId: string) => void;
  patchVoiceStates: (serverId: string, userId: string, patch: Record<string, unknown>) => void;
  /** Rewrites loaded messages of these channels that `match` picks, bumping each touched buffer's version. */
  rewriteLoadedMessages: (channelIds: readonly string[], match: (m: LoadedMessage) => boolean, patch: (m: LoadedMessage) => LoadedMessage) => void;
  fetchScreeningStatuses: (serverIds: readonly string[]) => void | Promise<unknown>;
  setScreeningAccepted: (serverId: string) => void;
  removePendingScreening: (serverId: string, userId: string) => void;
  captureUnreadMarker: (channelId: string) => void;
  markChannelRead: (channelId: string, serverId: string | null) => void | Promise<unknown>;
  kickMember: (serverId: string, userId: string) => Promise<{ success: boolean; error?: string }>;
};

const none = () => {};

export const serverHooks: ServerHooks = {
  setUserNotificationPrefs: none,
  setServerNotificationDefaults: none,
  loadServerNotificationPrefs: none,
  setUserNotes: none,
  setUserKeybinds: none,
  setServerCustomizations: none,
  setServerCustomization: none,
  setTagDefinitions: none,
  addTagDefinition: none,
  updateTagDefinition: none,
  removeTagDefinition: none,
  channelPinsUpdate: none,
  currentCallChannelId: () => null,
  voiceFollowedMove: () => false,
  joinVoiceChannel: () => Promise.resolve(false),
  leaveCall: none,
  removeCallParticipant: none,
  patchVoiceStates: none,
  rewriteLoadedMessages: none,
  fetchScreeningStatuses: none,
  setScreeningAccepted: none,
  removePendingScreening: none,
  captureUnreadMarker: none,
  markChannelRead: none,
  kickMember: () => Promise.resolve({ success: false, error: "Member operations are not available" }),
};

export function setServerHooks(hooks: Partial<ServerHooks>): void {
  Object.assign(serverHooks, hooks);
}
