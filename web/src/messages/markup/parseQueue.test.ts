import { describe, expect, it, vi } from "vitest";
import type { Token } from "marked";
import { parseTokens } from "./lexer";
import type { ParseJob } from "./parseOptions";
import { createParseQueue } from "./parseQueue";
import { inProcessWorker as inProcess } from "./testParseWorker";

vi.mock("../emoji/emojiStore", () => ({
  emojiByName: (name: string) => (name === "party" ? { id: "e1", name, url: "", animated: true } : name === "corvel_cat" ? { id: "e2", name, url: "", animated: false } : null),
  emojiNamesVersion: () => 0,
  subscribeEmojiNames: () => () => {},
}));

const rules = (tokens: unknown): { rule: string; id?: string }[] =>
  JSON.stringify(tokens).match(/"match":\{[^}]*\}/g)?.map((m) => JSON.parse(m.slice(8))) ?? [];

describe("trees parsed in the worker", () => {
  it.each<[string, string]>([
    ["footnotes", "a[^1] b[^x]\n\n[^1]: one **two**\n[^x]: three"],
    ["an alert", "> [!WARNING]\n> Be *careful* <@abcdefghij0123456>"],
    ["a table", "| a | b |\n|:-|-:|\n| ||s|| | <t:1700000000:R> |"],
    ["a task list", "- [x] done\n- [ ] to do with `code`"],
    ["links and images", "[t](https://example.com) ![alt](https://example.com/i.png) https://example.org"],
    ["nested spoilers", "||a ||b :joy:|| c||"],
  ])("cross threads whole: %s", (_, text) => {
    for (const surface of ["message", "compact"] as const) {
      const tokens: Token[] = parseTokens(text, surface);
      expect(structuredClone(tokens)).toStrictEqual(tokens);
    }
  });

  it("send the server emoji the text may name, once each, and the worker's rules find them", async () => {
    const jobs: ParseJob[] = [];
    const q = createParseQueue(() => inProcess(jobs));
    const r = await q.parse("hi :party: :nope: :corvel_cat:party: :party:", "message", 3);
    expect(jobs.map((j) => j.emoji)).toEqual([
      [
        ["party", "e1", true],
        ["corvel_cat", "e2", false],
      ],
    ]);
    expect(r.kind === "tokens" && rules(r.tokens)).toEqual([
      expect.objectContaining({ rule: "customEmoji", id: "e1" }),
      expect.objectContaining({ rule: "customEmoji", id: "e2" }),
      expect.objectContaining({ rule: "customEmoji", id: "e1" }),
    ]);
    // The names belong to that job: the page's own parse does not see them.
    expect(rules(parseTokens(":nope:", "message"))).toEqual([]);
  });

  it("keep a tree per text, surface and known emoji, and the worker's failures as written", async () => {
    const jobs: ParseJob[] = [];
    const q = createParseQueue(() => inProcess(jobs));
    const asks: [string, "message" | "compact", number][] = [
      ["**a**", "message", 0],
      ["**a**", "message", 0],
      ["**a**", "compact", 0],
      ["**a**", "message", 1],
      ["- ".repeat(600) + "deep", "message", 0],
    ];
    const got = await Promise.all(asks.map(([t, s, v]) => q.parse(t, s, v)));
    expect(jobs.map((j) => [j.text.slice(0, 5), j.surface])).toEqual([
      ["**a**", "message"],
      ["**a**", "compact"],
      ["**a**", "message"],
      ["- - -", "message"],
    ]);
    expect(got.map((r) => r.kind)).toEqual(["tokens", "tokens", "tokens", "tokens", "over"]);
    expect(q.peek("**a**", "compact", 0)).toBe(got[2]);
    expect(q.peek("**a**", "compact", 1)).toBeUndefined();
  });
});
