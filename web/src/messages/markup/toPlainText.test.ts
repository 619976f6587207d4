import { describe, expect, it } from "vitest";
import { toPlainText } from "./toPlainText";

const ID = "abcdefghij012345";
const resolvers = {
  mentions: [{ id: ID, username: "snake_case_name" }],
  channelResolver: (id: string) => (id === ID ? { name: "general" } : null),
  roleResolver: (id: string) => (id === ID ? { name: "mods" } : null),
};

describe("toPlainText", () => {
  it.each<[string, string]>([
    ["**bold** *it* _it_ __under__ ~~gone~~", "bold it it under gone"],
    ["# Heading\n> quoted\n-# small", "Heading\nquoted\nsmall"],
    ["- one\n* two\n+ three", "• one\n• two\n• three"],
    ["[a link](https://x.example) ![pic](https://x.example/p.png)", "a link pic"],
    ["`<@abcdefghij012345>` stays as code", "<@abcdefghij012345> stays as code"],
    ["```js\nconst a = 1;\n```", "const a = 1;"],
    [`<@${ID}> <@!${ID}>`, "@snake_case_name @snake_case_name"],
    [`<@&${ID}> <#${ID}>`, "@mods #general"],
    ["<@&zzzzzzzzzzzzzzzz>", "@zzzzzzzzzzzzzzzz"],
    [`</deploy:${ID}>`, "/deploy"],
    ["<a:party:123> :joy: :nosuch:", ":party: 😂 :nosuch:"],
    ["||secret **word**||", "secret word"],
    ["$x^2$ and $$y$$", "x^2 and y"],
    ["@bob and #general stay", "@bob and #general stay"],
    ["  many   spaces\t\there  ", "many spaces here"],
    ["a\n\n\n\nb", "a\nb"],
    ["<t:99999999999999>", "Invalid Date"],
  ])("%j", (input, out) => {
    expect(toPlainText(input, resolvers)).toBe(out);
  });

  it("writes a time as the local date-time", () => {
    expect(toPlainText("<t:0:R>")).toBe(new Date(0).toLocaleString("en"));
  });

  it("names an unknown user by id", () => {
    expect(toPlainText("<@zzzzzzzzzzzzzzzz>")).toBe("@zzzzzzzzzzzzzzzz");
  });
});
