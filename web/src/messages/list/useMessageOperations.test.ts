import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { authState, initialAuthFields } from "../../core/session/authState";
import { accessToken, json, scriptFetch } from "../../core/session/testSupport";
import { setMessageActionSlots } from "./actionSlots";
import { reactionUserName, toggleReaction } from "./useMessageOperations";

const errors = vi.hoisted(() => [] as string[]);
vi.mock("../../ui/dialogs", () => ({
  showError: async (title: string, text: string) => void errors.push(`${title} | ${text}`),
}));

beforeAll(() => initI18n());
beforeEach(() => {
  errors.length = 0;
  authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, jwt: accessToken(0), user: { id: "u1", name: "Me", username: "me" } as never });
});
afterEach(() => {
  vi.unstubAllGlobals();
  setMessageActionSlots({ openReactionPicker: null });
});

describe("the reaction toggle", () => {
  it.each([
    [{ name: "Me", username: "me" }, "Me"],
    [{ name: " ", username: "me" }, "me"],
    [{ name: "", username: "" }, "User"],
    [null, "User"],
  ])("posts under %j as %j", (user, want) => {
    expect(reactionUserName(user)).toBe(want);
  });

  it.each([
    ["a channel", { isDM: false, peerId: null }, { messageId: "m1", reactionType: "👍", userName: "Me" }],
    ["a direct conversation names the peer", { isDM: true, peerId: "u2" }, { messageId: "m1", reactionType: "👍", userName: "Me", receiverId: "u2" }],
  ])("in %s", async (_n, conversation, body) => {
    const calls = scriptFetch(() => json(200, { success: true }));
    expect(await toggleReaction(conversation, "m1", "👍", false)).toBe(true);
    expect(calls.map((c) => [c.url.replace(/^.*\//, ""), c.body])).toEqual([["message_react", body]]);
  });

  it.each([
    [false, "Reaction failed | Couldn't add reaction. Try again."],
    [true, "Reaction failed | Couldn't remove reaction. Try again."],
  ])("a failure with remove=%s says so", async (remove, text) => {
    scriptFetch(() => json(403, { message: "no" }));
    expect(await toggleReaction({ isDM: false, peerId: null }, "m1", "👍", remove)).toBe(false);
    expect(errors).toEqual([text]);
  });

  it("without a key opens the picker for the message and posts nothing", async () => {
    const calls = scriptFetch(() => json(200, {}));
    const picked: string[] = [];
    setMessageActionSlots({ openReactionPicker: (id) => picked.push(id) });
    await toggleReaction({ isDM: false, peerId: null }, "m7", null, false);
    expect(picked).toEqual(["m7"]);
    expect(calls).toHaveLength(0);
  });
});
