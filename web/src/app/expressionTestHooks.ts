// Test builds only: the expression stores and the resolver's request count, for browser
// tests and the benchmark.
import {
  emojiStore,
  loadPersonalEmoji,
  personalEmojiStore,
  resolvedEmoji,
  resolverRequestCount,
  stickerStore,
} from "../messages/emoji";
import { registerTestHook } from "./testHooks";

export function registerExpressionTestHooks(): void {
  registerTestHook("expressions", {
    serverEmoji: () => emojiStore.getState().byServer,
    stickers: () => stickerStore.getState().byServer,
    personal: () => personalEmojiStore.getState(),
    loadPersonalEmoji,
    resolved: (id: string) => resolvedEmoji(id) ?? (resolvedEmoji(id) === null ? null : "unknown"),
    resolverRequests: resolverRequestCount,
  });
}
