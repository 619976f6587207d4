import { beforeAll, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { commandOptions, detectTrigger, emojiOptions, highlight, insertOption, channelOptions, standardEmojiOptions, type EmojiEntry } from "./suggestions";
import data from "@emoji-mart/data/sets/15/native.json";

beforeAll(() => initI18n());

describe("suggestion triggers", () => {
  it.each([
    ["/", { type: "command", query: "", start: 0 }],
    ["/shr", { type: "command", query: "shr", start: 0 }],
    ["say /shr", null],
    [":ab", { type: "emoji", query: "ab", start: 0 }],
    [":a", null],
    ["hi :fire", { type: "emoji", query: "fire", start: 3 }],
    ["#!", { type: "voice-channel", query: "", start: 0 }],
    ["#!hang", { type: "voice-channel", query: "hang", start: 0 }],
    ["#", { type: "channel", query: "", start: 0 }],
    ["a#abc", null],
    ["a #abc", { type: "channel", query: "abc", start: 2 }],
    ["@", { type: "mention", query: "", start: 0 }],
    ["hey @al", { type: "mention", query: "al", start: 4 }],
    ["mail@al", null],
    ["@al ", null],
  ])("%j", (before, want) => {
    expect(detectTrigger(before)).toEqual(want);
  });
});

describe("suggestion options", () => {
  const index: EmojiEntry[] = Object.values((data as unknown as { emojis: Record<string, { id: string; name: string; keywords: string[]; skins: { native: string }[] }> }).emojis).map(
    (e) => ({ id: e.id, name: e.name, keywords: e.keywords, native: e.skins[0]!.native }),
  );

  it('ranks "fire" before "fireworks" in the emoji data set, at most 20, used ones first as "Frequently Used"', () => {
    const ids = standardEmojiOptions("fire", index, {}).map((o) => o.key);
    expect(ids.indexOf("emoji:fire")).toBe(0);
    expect(ids.indexOf("emoji:fireworks")).toBeGreaterThan(0);
    expect(ids.length).toBeLessThanOrEqual(20);
    const used = standardEmojiOptions("fire", index, { fireworks: 3 });
    expect(used[0]).toMatchObject({ key: "emoji:fireworks", group: "Frequently Used", actualText: "🎆" });
    expect(used[1]).toMatchObject({ key: "emoji:fire", group: "Emoji" });
  });

  it("matches the built-in list while the data set loads, and puts custom emoji first in their groups", () => {
    const options = emojiOptions("fi", { personal: [{ id: "p1", name: "fishy", url: "/p.png" }], server: [{ id: "e9", name: "fistbump", url: "/e.gif", animated: true }], other: [], standard: null }, {});
    expect(options.slice(0, 2).map((o) => [o.group, o.actualText])).toEqual([
      ["Your Emoji", "<:fishy:p1>"],
      ["Custom Emoji", "<a:fistbump:e9>"],
    ]);
    expect(options.some((o) => o.key === "emoji:fire")).toBe(true);
  });

  it("offers channels of the right kind with their ids, and commands by name or description", () => {
    const channels = [
      { id: "c1", name: "general", type: "text", topic: "Talk" },
      { id: "c2", name: "Hangout", type: "voice" },
      { id: "c3", name: "news", type: "announcement" },
    ];
    expect(channelOptions("", channels, false).map((o) => o.actualText)).toEqual(["<#c1>", "<#c3>"]);
    expect(channelOptions("", channels, true).map((o) => o.actualText)).toEqual(["<#c2>"]);
    expect(commandOptions("shr", false)[0]?.label).toBe("/shrug");
    expect(commandOptions("", false).map((o) => o.label)).not.toContain("/nick");
    expect(commandOptions("", true).map((o) => o.label)).toContain("/nick");
    expect(commandOptions("italics", false)[0]?.label).toBe("/me");
  });

  it("replaces trigger to caret by the inserted text and a space, and bolds the match", () => {
    const option = { key: "mention:u1", label: "Alice", displayText: "@alice", actualText: "<@u1>", group: "Members" };
    expect(insertOption("hi @al there", 6, 3, option)).toEqual({ text: "hi <@u1>  there", caret: 9 });
    expect(insertOption(":fi", 3, 0, { ...option, actualText: undefined, displayText: "🔥" })).toEqual({ text: "🔥 ", caret: 3 });
    expect(highlight("general", "ner")).toEqual([
      { text: "ge", bold: false },
      { text: "ner", bold: true },
      { text: "al", bold: false },
    ]);
  });
});
