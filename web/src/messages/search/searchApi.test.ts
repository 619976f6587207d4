import { describe, expect, it } from "vitest";
import { readSearchAnswer, searchUrl, type SearchScope } from "./searchApi";

const query = (url: string) => Object.fromEntries(new URL(url).searchParams);

describe("searchUrl", () => {
  it.each<[SearchScope, string, Record<string, string>]>([
    [{ kind: "dm", userId: "u_alice" }, "/api/search/dm", { user_id: "u_alice" }],
    [{ kind: "channel", channelId: "c1", channelName: "general", serverId: "s1" }, "/api/search/messages", { channel_id: "c1" }],
    [{ kind: "server", serverId: "s1" }, "/api/search/messages", { server_id: "s1" }],
  ])("%j", (scope, path, keys) => {
    const url = searchUrl(scope, { q: "a&b=c", author_name: "Demo Player", has: "image,link", sort: "oldest" }, "relevant", 50);
    expect(new URL(url).pathname).toBe(path);
    // The query's own sort is for the caller to pick; the argument is what goes out.
    expect(query(url)).toEqual({ q: "a&b=c", limit: "25", offset: "50", sort: "relevant", author_name: "Demo Player", has: "image,link", ...keys });
  });
});

describe("readSearchAnswer", () => {
  it.each([
    ["messages and total", { messages: [{ id: "a" }], total: 40 }, ["a"], 40],
    ["results and totalCount", { results: [{ id: "a" }, { id: "b" }], totalCount: 2 }, ["a", "b"], 2],
    ["no count: the list's length", { messages: [{ id: "a" }] }, ["a"], 1],
    ["entries without an id are dropped", { messages: [{ id: "a" }, null, { content: "x" }], total: 3 }, ["a"], 3],
    ["not an object", "oops", [], 0],
  ])("%s", (_n, body, ids, total) => {
    const page = readSearchAnswer(body);
    expect(page.results.map((m) => m.id)).toEqual(ids);
    expect(page.total).toBe(total);
  });
});
