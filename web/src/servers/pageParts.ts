// What the server page shows of the messages and social areas. Both read the servers' own
// state, so this area cannot import them back: app/wiring.ts fills these before the first
// server page renders.
import type {
  ConversationPane,
  fetchMissingServerEmojis,
  MarkdownRenderer,
  MessageSearchPanel,
  messageStore,
  pinStore,
  requestScrollToMessage,
  sendMessage,
  toPlainText,
  useChannelPins,
  useLinkedJumpDone,
  useLoadingState,
  useMessages,
} from "../messages";
import type { ServerMemberPanel, UserInfoPanel } from "../social";

export type ServerPageParts = {
  ConversationPane: typeof ConversationPane;
  MarkdownRenderer: typeof MarkdownRenderer;
  MessageSearchPanel: typeof MessageSearchPanel;
  MemberPanel: typeof ServerMemberPanel;
  UserPanel: typeof UserInfoPanel;
  messageStore: Pick<typeof messageStore, "setActiveChannel" | "clearActiveChannel" | "fetchInitialMessages" | "jumpToMessageFetch">;
  pinStore: Pick<typeof pinStore, "fetchPins" | "unpinMessage">;
  fetchMissingServerEmojis: typeof fetchMissingServerEmojis;
  requestScrollToMessage: typeof requestScrollToMessage;
  sendMessage: typeof sendMessage;
  toPlainText: typeof toPlainText;
  useChannelPins: typeof useChannelPins;
  useLinkedJumpDone: typeof useLinkedJumpDone;
  useLoadingState: typeof useLoadingState;
  useMessages: typeof useMessages;
};

const parts: Partial<ServerPageParts> = {};

export function setServerPageParts(next: Partial<ServerPageParts>): void {
  Object.assign(parts, next);
}

export function pagePart<K extends keyof ServerPageParts>(name: K): ServerPageParts[K] {
  const part = parts[name];
  if (!part) throw new Error(`The server page has no ${name}: app/wiring.ts fills it`);
  return part as ServerPageParts[K];
}
