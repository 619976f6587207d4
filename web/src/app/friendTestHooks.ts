// Test builds only: the friend store, for browser tests until the friends views land.
import * as social from "../social";
import { registerTestHook } from "./testHooks";

export function registerFriendTestHooks(): void {
  const { friendState, getFriendState, pendingNonces, getActiveDmUserId, ...rest } = social;
  void friendState;
  registerTestHook("friends", {
    ...rest,
    state: () => structuredClone(getFriendState()),
    pendingNonces: () => [...pendingNonces],
    activeDmUserId: getActiveDmUserId,
  });
}
