import { describe, expect, it } from "vitest";
import { buildSegments, bufferKey, conversationKey, isChatTarget, previewText, type Segment, type SegmentLookups } from "./protocol";

const lookups: SegmentLookups = {
  mentions: [
    { id: "42", name: "Ann", username: "ann" },
    { id: "43", name: "", username: "bob" },
  ],
  channelName: (id) => (id === "7" ? "general" : undefined),
  emojiUrl: (id, animated) => (id === "99" ? `https://cdn.example/e/${id}.${animated ? "gif" : "png"}` : undefined),
};

describe("message segments", () => {
  it.each<[string, Segment[]]>([
    ["hi <@42>!", [{ t: "text", v: "hi " }, { t: "mention", v: "@Ann" }, { t: "text", v: "!" }]],
    ["<@!43>", [{ t: "mention", v: "@bob" }]],
    ["<@1>", [{ t: "mention", v: "@someone" }]],
    ["<@&5> and <#7> <#8>", [{ t: "mention", v: "@role" }, { t: "text", v: " and " }, { t: "mention", v: "#general" }, { t: "text", v: " " }, { t: "mention", v: "#channel" }]],
    ["<:wave:99><a:dance:99>", [{ t: "emoji", v: "wave", url: "https://cdn.example/e/99.png" }, { t: "emoji", v: "dance", url: "https://cdn.example/e/99.gif" }]],
    ["x <:gone:1> y", [{ t: "text", v: "x " }, { t: "text", v: ":gone:" }, { t: "text", v: " y" }]],
    ["", []],
    // Not mentions: wrong shapes stay text.
    ["<@> <#> <b:x:1> <@4 2>", [{ t: "text", v: "<@> <#> <b:x:1> <@4 2>" }]],
  ])("%j", (content, expected) => expect(buildSegments(content, lookups)).toEqual(expected));

  it("limits emoji names to 64 word characters", () => {
    const long = "e".repeat(65);
    expect(buildSegments(`<:${long}:99>`, lookups)).toEqual([{ t: "text", v: `<:${long}:99>` }]);
    expect(buildSegments(`<:${long.slice(1)}:99>`, lookups)[0].t).toBe("emoji");
  });

  it("previews as plain text with emoji as :name:, cut to 80 characters", () => {
    expect(previewText(buildSegments("<@42> <:wave:99>", lookups))).toBe("@Ann :wave:");
    expect(previewText([{ t: "text", v: "x".repeat(100) }])).toHaveLength(80);
  });
});

describe("conversation targets", () => {
  it("keys a conversation and its message buffer", () => {
    expect(conversationKey({ kind: "dm", userId: "u1" })).toBe("dm:u1");
    expect(conversationKey({ kind: "channel", serverId: "s1", channelId: "c1" })).toBe("ch:c1");
    expect(bufferKey({ kind: "dm", userId: "u1" })).toBe("u1");
    expect(bufferKey({ kind: "channel", serverId: "s1", channelId: "c1" })).toBe("c1");
  });

  it("recognises only complete targets", () => {
    expect(isChatTarget({ kind: "dm", userId: "u" })).toBe(true);
    expect(isChatTarget({ kind: "channel", serverId: "s", channelId: "c" })).toBe(true);
    for (const v of [null, {}, { kind: "dm" }, { kind: "dm", userId: "" }, { kind: "channel", channelId: "c" }, { kind: "channel", serverId: "s", channelId: "" }, { kind: "group", userId: "u" }])
      expect(isChatTarget(v)).toBe(false);
  });
});
