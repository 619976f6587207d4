import { describe, expect, it } from "vitest";
import { customEmojiOf, ownReactionMap, reactionTooltip, reactionViews } from "./reactions";

const labels = { you: "You", youMark: "(You)", user: "User" };

describe("a message's reactions", () => {
  it("reads the map as an object or as JSON text, and nothing else", () => {
    const map = { "👍": [{ userId: "u1", userName: "Alice" }] };
    expect(ownReactionMap(map)).toEqual(map);
    expect(ownReactionMap(JSON.stringify(map))).toEqual(map);
    for (const bad of ["{not json", "[1]", undefined, null, 3]) expect(ownReactionMap(bad)).toBeNull();
  });

  it("counts entries, takes bare user ids, drops empty keys and knows the user's own", () => {
    const views = reactionViews({ "👍": ["u1", { userId: "me" }], "🔥": [], "<:party:42>": [{ userId: "u2" }] }, "me");
    expect(views).toEqual([
      { key: "👍", count: 2, users: [{ userId: "u1" }, { userId: "me" }], mine: true },
      { key: "<:party:42>", count: 1, users: [{ userId: "u2" }], mine: false },
    ]);
  });

  it("parses custom emoji keys", () => {
    expect(customEmojiOf("<:party:42>")).toEqual({ name: "party", id: "42" });
    expect(customEmojiOf("<a:spin:7>")).toEqual({ name: "spin", id: "7" });
    expect(customEmojiOf("🔥")).toBeNull();
  });

  it.each([
    ["names, the user, an unknown name resolved by the batch data, and no name at all", [
      { userId: "u1", userName: "Alice" },
      { userId: "me" },
      { userId: "u2", userName: "Unknown" },
      { userId: "u3" },
    ], "👍 · 4 Alice, You, Bob, User"],
    ["the user's entry with a name is marked", [{ userId: "me", userName: "Demo" }], "👍 · 1 Demo (You)"],
  ])("tooltip: %s", (_n, users, want) => {
    const [view] = reactionViews({ "👍": users }, "me");
    expect(reactionTooltip(view!, "me", labels, (id) => (id === "u2" ? "Bob" : null))).toBe(want);
  });

  it("shows a custom emoji by its name in the tooltip", () => {
    const [view] = reactionViews({ "<:party:42>": [{ userId: "u1", userName: "Alice" }] }, "me");
    expect(reactionTooltip(view!, "me", labels)).toBe(":party: · 1 Alice");
  });
});
