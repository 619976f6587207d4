// Test builds only: the message store's facade, a plain snapshot of a buffer, and the read
// state's actions, for browser tests that run before the message list exists.
import {
  UnreadActions,
  getMessageState,
  markUnread,
  messageState,
  messageStore,
  flushPendingAcks,
  updateReadStatus,
  parseCount,
  type ChannelBuffer,
} from "../messages";
import { navigateTo } from "../servers";
import { registerTestHook } from "./testHooks";

// Sets do not cross page.evaluate.
function plain(b: ChannelBuffer | undefined) {
  if (!b) return null;
  const { _idSet, pendingNonces, ...rest } = b;
  return { ...rest, ids: b.messages.map((m) => m.id), pendingNonces: [...pendingNonces], idCount: _idSet.size };
}

export function registerMessageTestHooks(): void {
  registerTestHook("messages", {
    ...messageStore,
    store: messageState,
    buffer: (key: string) => plain(getMessageState().channels[key]),
    keys: () => Object.keys(getMessageState().channels),
    unread: { ...UnreadActions, markUnread, updateReadStatus, flushPendingAcks },
  });
  // Parses of message text so far, and in-app navigation to the test pages.
  registerTestHook("markup", {
    parseCount,
    navigate: navigateTo,
    drawTimes: async (texts: string[], reps?: number) => (await import("./markupBench")).drawTimes(texts, reps),
    windowParses: async () => (await import("./markupBench")).windowParses(),
    emojiWindowRequests: async () => (await import("./markupBench")).emojiWindowRequests((await import("../messages/emoji")).resolverRequestCount),
  });
}
