import { afterEach, describe, expect, it } from "vitest";
import { layoutHooks, setLayoutHooks } from "./layoutHooks";
import { knownUser } from "./tabNames";

const original = { ...layoutHooks };
afterEach(() => setLayoutHooks(original));

describe("the person a conversation tab names", () => {
  const kai = { id: "u_kai", username: "kai", displayName: "Kai" };
  const lea = { id: "u_lea", username: "Lea", displayName: "Lea" };
  it.each([
    ["a friend by id", "u_kai", "Kai"],
    ["a friend by the username the sidebar puts in the address", "kai", "Kai"],
    ["the username in another case", "KAI", "Kai"],
    ["a conversation's user by username", "lea", "Lea"],
    ["nobody known", "nobody", null],
  ])("%s", (_name, address, want) => {
    setLayoutHooks({ getFriends: () => [kai], getConversations: () => [{ userId: "u_lea", user: lea }] });
    expect(knownUser(address)?.displayName ?? null).toBe(want);
  });
});
