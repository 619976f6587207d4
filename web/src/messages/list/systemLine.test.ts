import { beforeAll, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import type { Message } from "../store/types";
import { rowKind, systemLine } from "./systemLine";

beforeAll(() => initI18n());

// Bold as **x**, struck as ~~x~~, so one string shows the segments' styles.
const shown = (m: Partial<Message>) =>
  systemLine(m as Message)
    .map((s) => (s.style === "bold" ? `**${s.text}**` : s.style === "struck" ? `~~${s.text}~~` : s.text))
    .join("");

describe("system lines", () => {
  it.each([
    ["pin_add", { pinnedByName: "Alice" }, "**Alice** pinned a message to this channel."],
    ["user_join", { userName: "Bob" }, "**Bob** joined the server."],
    ["recipient_add", { userName: "Bob", targetName: "Cara" }, "**Bob** added **Cara** to the group."],
    ["recipient_remove", { userName: "Bob", targetName: "Cara" }, "**Bob** removed **Cara** from the group."],
    ["call", { userName: "Bob" }, "**Bob** started a call."],
    ["channel_name_change", { userName: "Bob", oldName: "old", newName: "new" }, "**Bob** changed the channel name: ~~old~~ → **new**"],
    ["channel_icon_change", { userName: "Bob" }, "**Bob** changed the channel icon."],
    ["something_new", { userName: "Bob" }, "System message"],
  ])("%s", (type, data, text) => {
    expect(shown({ messageType: "system", systemMessageData: { type, ...data } })).toBe(text);
  });

  it.each([
    [{ messageType: 6 }, "**Someone** pinned a message to this channel."],
    [{ messageType: 1, systemMessageData: { userName: "Bob" } }, "**Bob** added **someone** to the group."],
    [{ messageType: 2 }, "**Someone** removed **someone** from the group."],
    [{ messageType: "game" }, "Game result"],
    [{ messageType: 100 }, "Game result"],
    [{ messageType: 42 }, "System message"],
  ])("numeric kinds and missing names: %j", (m, text) => {
    expect(shown(m)).toBe(text);
  });

  it("shows the message's own text when it has one", () => {
    expect(shown({ messageType: 7, content: "Welcome aboard, Dan!", systemMessageData: { userName: "Dan" } })).toBe("Welcome aboard, Dan!");
  });

  it.each([
    [{}, "message"],
    [{ messageType: 0 }, "message"],
    [{ messageType: 19 }, "message"],
    [{ messageType: "forwarded" }, "message"],
    [{ messageType: "call" }, "call"],
    [{ messageType: 3 }, "call"],
    [{ messageType: "system", systemMessageData: { type: "call" } }, "system"],
    [{ messageType: "system", systemMessageData: { type: "user_join" } }, "system"],
    [{ messageType: "game" }, "system"],
    [{ messageType: "weird" }, "system"],
  ])("row kind of %j is %s", (m, kind) => {
    expect(rowKind(m as Message)).toBe(kind);
  });
});
