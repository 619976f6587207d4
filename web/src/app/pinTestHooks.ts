// Test builds only: the pin store and the saved messages, for browser tests that run before
// the pinned-messages panel exists.
import { pinStore, savedMessagesState, type ChannelPins } from "../messages/search";
import { registerTestHook } from "./testHooks";

// Sets do not cross page.evaluate.
function plain(c: ChannelPins | undefined) {
  if (!c) return null;
  return { ...c, pinnedMessageIds: [...c.pinnedMessageIds] };
}

export function registerPinTestHooks(): void {
  registerTestHook("pins", {
    ...pinStore,
    channel: (channelId: string) => plain(pinStore.store.getState().channels[channelId]),
  });
  registerTestHook("saved", { ...savedMessagesState, state: () => savedMessagesState.store.getState() });
}
