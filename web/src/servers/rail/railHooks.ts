// What the rail and the screening lists take from the social area. The wiring fills them.
export type RailConversation = { userId: string; name: string; avatarUrl: string | null };

export type RailHooks = {
  /** Direct conversations, newest first. */
  conversations: () => readonly RailConversation[];
  subscribeConversations: (fn: () => void) => () => void;
  deleteConversation: (userId: string) => Promise<{ success: boolean; error?: string }>;
  openServerProfile: (serverId: string) => void;
  fetchProfile: (userId: string) => Promise<{ name?: string | null; username?: string | null; avatarUrl?: string | null } | null>;
};

const NONE: readonly RailConversation[] = Object.freeze([]);

export const railHooks: RailHooks = {
  conversations: () => NONE,
  subscribeConversations: () => () => {},
  deleteConversation: async () => ({ success: false, error: "Not available" }),
  openServerProfile: () => {},
  fetchProfile: async () => null,
};

export function setRailHooks(parts: Partial<RailHooks>): void {
  Object.assign(railHooks, parts);
}
