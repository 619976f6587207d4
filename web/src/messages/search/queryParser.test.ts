import { describe, expect, it } from "vitest";
import { markPieces, pageNumbers, parseDateValue, parseSearchQuery, searchTerms, tokenAt, type SearchRequestParams } from "./queryParser";

// Local noon, so the local day is the same whatever the machine's zone.
const NOW = new Date(2026, 0, 15, 12, 0, 0);
const local = (y: number, m: number, d: number) => new Date(y, m - 1, d).toISOString();

describe("parseSearchQuery", () => {
  it.each<[string, string, SearchRequestParams]>([
    ["plain text", "  new   map ", { q: "new map" }],
    ["one filter alone sends *", "from:alice", { q: "*", author_name: "alice" }],
    ["text around filters", "patch from:alice notes", { q: "patch notes", author_name: "alice" }],
    ["quoted value with spaces", 'from:"Demo Player" gg', { q: "gg", author_name: "Demo Player" }],
    ["unclosed quote runs to the end", 'in:"raid plan', { q: "*", channel_name: "raid plan" }],
    ["keys in any case", "FROM:Bob", { q: "*", author_name: "Bob" }],
    ["mentions and in drop their sigils", "mentions:@demo in:#general", { q: "*", mentions: "demo", channel_name: "general" }],
    ["has values joined with commas", "has:image has:link,file", { q: "*", has: "image,link,file" }],
    ["unknown has values are left out", "has:image,banana", { q: "*", has: "image" }],
    ["pinned and sort", "pinned:true sort:oldest", { q: "*", pinned: "true", sort: "oldest" }],
    ["exclusion is sent as the plain filter", "-from:bob map", { q: "map", author_name: "bob" }],
    ["the last of a repeated filter wins", "from:a from:b", { q: "*", author_name: "b" }],
    ["before: YYYY-MM-DD is midnight UTC", "before:2024-05-01", { q: "*", before: "2024-05-01T00:00:00.000Z" }],
    ["after: YYYY-MM-DD is midnight UTC", "after:2024-05-01", { q: "*", after: "2024-05-01T00:00:00.000Z" }],
    ["before:now is the moment", "before:now", { q: "*", before: NOW.toISOString() }],
    ["after:today is the local midnight", "after:today", { q: "*", after: local(2026, 1, 15) }],
    ["before:yesterday is the previous local midnight", "before:yesterday", { q: "*", before: local(2026, 1, 14) }],
    ["on:today covers the local day", "on:today", { q: "*", after: local(2026, 1, 15), before: local(2026, 1, 16) }],
    ["during:yesterday covers the day before", "during:yesterday", { q: "*", after: local(2026, 1, 14), before: local(2026, 1, 15) }],
    ["on: a calendar date is that local day", "on:2024-05-01", { q: "*", after: local(2024, 5, 1), before: local(2024, 5, 2) }],
    ["on: the last day of a year", "on:2024-12-31", { q: "*", after: local(2024, 12, 31), before: local(2025, 1, 1) }],
    ["any parseable date", 'after:"May 3, 2024 10:30"', { q: "*", after: new Date(2024, 4, 3, 10, 30).toISOString() }],
  ])("%s", (_name, input, params) => {
    expect(parseSearchQuery(input, NOW).params).toEqual(params);
  });

  it.each([
    ["an empty value", "from:"],
    ["an impossible date", "before:2024-02-31"],
    ["an unreadable date", "on:someday"],
    ["a pinned value other than true/false", "pinned:maybe"],
    ["an unknown sort", "sort:loudest"],
    ["only unknown has values", "has:banana"],
  ])("%s is no filter", (_name, input) => {
    const p = parseSearchQuery(input, NOW);
    expect(p.hasFilters).toBe(false);
    expect(p.params.q).toBe("");
    expect(Object.keys(p.params)).toEqual(["q"]);
  });

  it("keeps what was written as chips, exclusions marked", () => {
    expect(parseSearchQuery('-from:bob has:image in:"raid planning" gg', NOW).chips).toEqual([
      { key: "from", value: "bob", exclude: true },
      { key: "has", value: "image", exclude: false },
      { key: "in", value: "raid planning", exclude: false },
    ]);
  });

  it("leaves words that only look like filters in the text", () => {
    expect(parseSearchQuery("https://x.test/a logfrom:me -gg", NOW).params).toEqual({ q: "https://x.test/a logfrom:me -gg" });
  });
});

describe("parseDateValue", () => {
  it.each([
    ["2024-05-01", "2024-05-01T00:00:00.000Z"],
    ["2024-02-29", "2024-02-29T00:00:00.000Z"],
    ["2023-02-29", null],
    ["", null],
    ["NOW", NOW.toISOString()],
  ])("%s", (value, iso) => {
    expect(parseDateValue(value, NOW)?.toISOString() ?? null).toBe(iso);
  });
});

describe("searchTerms and markPieces", () => {
  it.each([
    ["new map", ["new", "map"]],
    ['"new map" gg', ["new map", "gg"]],
    ["a b cd", ["cd"]],
    ["Map map MAP", ["Map"]],
    ["*", []],
  ])("terms of %j", (text, terms) => {
    expect(searchTerms(text)).toEqual(terms);
  });

  it("marks every found word, case-insensitively, longest first", () => {
    expect(markPieces("The new MAP, the new mapping", ["map", "mapping", "new"])).toEqual([
      { text: "The ", hit: false },
      { text: "new", hit: true },
      { text: " ", hit: false },
      { text: "MAP", hit: true },
      { text: ", the ", hit: false },
      { text: "new", hit: true },
      { text: " ", hit: false },
      { text: "mapping", hit: true },
    ]);
  });

  it("takes pattern characters in the words literally", () => {
    expect(markPieces("cost (a+b) is $5.00 not $5x00", ["(a+b)", "$5.00"]).filter((p) => p.hit).map((p) => p.text)).toEqual(["(a+b)", "$5.00"]);
    expect(markPieces("a.b", ["[", ".*"])).toEqual([{ text: "a.b", hit: false }]);
  });

  it("ignores one-character words", () => {
    expect(markPieces("a cat", ["a"])).toEqual([{ text: "a cat", hit: false }]);
  });
});

describe("pageNumbers", () => {
  it.each<[number, number, (number | "gap")[]]>([
    [1, 0, []],
    [1, 1, [1]],
    [3, 7, [1, 2, 3, 4, 5, 6, 7]],
    [1, 8, [1, 2, "gap", 8]],
    [2, 8, [1, 2, 3, "gap", 8]],
    [3, 8, [1, 2, 3, 4, "gap", 8]],
    [5, 10, [1, "gap", 4, 5, 6, "gap", 10]],
    [8, 10, [1, "gap", 7, 8, 9, 10]],
    [10, 10, [1, "gap", 9, 10]],
    [99, 10, [1, "gap", 9, 10]],
  ])("page %i of %i", (current, pages, out) => {
    expect(pageNumbers(current, pages)).toEqual(out);
  });
});

describe("tokenAt", () => {
  it.each([
    ["from:al", 7, 0, "from:al"],
    ["gg has:im", 9, 3, "has:im"],
    ['in:"raid pl', 11, 0, 'in:"raid pl'],
    ["gg ", 3, 3, ""],
  ])("%j at %i", (input, caret, start, token) => {
    expect(tokenAt(input, caret)).toEqual({ start, token });
  });
});
