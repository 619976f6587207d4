import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const calls: string[] = [];
let answer: (url: string) => Promise<unknown> = async () => ({ success: true, data: [] });
vi.mock("../../core/api/apiFetch", () => ({
  apiFetch: (url: string) => {
    calls.push(url);
    return answer(url);
  },
}));

const E = await import("./emojiStore");
const S = await import("./stickerStore");
const { resolvedEmoji, resetResolverForTests } = await import("./emojiResolver");
const { serverStoreState } = await import("../../servers");
const { chosenGifUrl, gifPreviewUrl, giphySticker } = await import("./gifSearch");

const DAY = 86_400_000;
const NOW = Date.parse("2026-12-16T12:00:00Z");
const em = (id: string, name: string) => ({ id, name, url: `https://cdn.test/${id}.png`, animated: false });

beforeEach(() => {
  E.resetEmojiStoreForTests();
  S.resetStickerStoreForTests();
  resetResolverForTests();
  localStorage.clear();
  calls.length = 0;
  serverStoreState.setState({ servers: [{ id: "s1", name: "One" }, { id: "s2", name: "Two" }] as never });
});
afterEach(() => vi.useRealTimers());

describe("server emoji lists", () => {
  it("load one request per server at a time, feed the resolver, and keep the old list when a load fails", async () => {
    answer = async () => ({ success: true, data: [em("a1", "wave")] });
    await Promise.all([E.fetchServerEmojis("s1"), E.fetchServerEmojis("s1")]);
    E.fetchMissing(["s1"]);
    expect(calls).toEqual([expect.stringMatching(/\/api\/servers\/s1\/emojis$/)]);
    expect([E.emojiStore.getState().byServer.s1?.[0]?.serverId, resolvedEmoji("a1")?.name]).toEqual(["s1", "wave"]);

    answer = async () => {
      throw new Error("offline");
    };
    await E.fetchServerEmojis("s1");
    expect(E.emojiStore.getState().byServer.s1?.map((e) => e.id)).toEqual(["a1"]);
    expect(E.emojiStore.getState().loading).toEqual({});
  });

  it("look names up over all servers, the first server in the user's order winning", async () => {
    answer = async (url) => ({ success: true, data: url.includes("/s2/") ? [em("b1", "gg"), em("b2", "only_two")] : [em("a1", "gg")] });
    await E.fetchServerEmojis("s2");
    await E.fetchServerEmojis("s1");
    expect([E.emojiByName("gg")?.id, E.emojiByName("only_two")?.id, E.emojiById("b1")?.name, E.emojiByName("none")]).toEqual(["a1", "b2", "gg", null]);
    expect(E.searchEmojis("g", ["s1", "s2"]).map((e) => e.id)).toEqual(["a1", "b1"]);
    expect(E.otherServersEmojis("s1").map((e) => e.id)).toEqual(["b1", "b2"]);
  });
});

describe("usage ranking", () => {
  it("scores count × (1 − days ÷ 7), leaves out what scores 0, and ranks the highest first", async () => {
    answer = async () => ({ success: true, data: ["e1", "e2", "e3", "e4"].map((id) => em(id, id)) });
    await E.fetchServerEmojis("s1");
    vi.useFakeTimers({ now: NOW - 8 * DAY, toFake: ["Date"] });
    E.trackUsage("e4"); // eight days old by now: 0
    vi.setSystemTime(NOW - 6 * DAY);
    for (let i = 0; i < 5; i++) E.trackUsage("e1"); // 5 × 1/7
    vi.setSystemTime(NOW - 1 * DAY);
    E.trackUsage("e2"); // 1 × 6/7
    vi.setSystemTime(NOW);
    E.trackUsage("e3");
    E.trackUsage("e3"); // 2 × 1
    expect(E.getFrequentEmojis("s1").map((e) => e.id)).toEqual(["e3", "e2", "e1"]);
    expect(E.getFrequentEmojis("s1", 2).map((e) => e.id)).toEqual(["e3", "e2"]);
    expect(JSON.parse(localStorage.getItem("corvel_emoji_frecency")!).e3).toEqual({ count: 2, lastUsed: NOW });
  });

  it("keeps stickers apart, in their own key", async () => {
    answer = async () => ({ success: true, data: [{ id: "t1", name: "Victory", url: "u", tags: "win,trophy", description: "A raised cup" }, { id: "t2", name: "Nap", url: "u", tags: ["sleep"] }] });
    await S.fetchServerStickers("s1");
    S.trackStickerUsage("t2");
    expect(S.getFrequentStickers("s1").map((s) => s.id)).toEqual(["t2"]);
    expect(localStorage.getItem("corvel_emoji_frecency")).toBeNull();
    expect(["vict", "trophy", "cup", "sleep", "zzz"].map((q) => S.searchStickers(q, ["s1"]).map((s) => s.id))).toEqual([["t1"], ["t1"], ["t1"], ["t2"], []]);
  });
});

describe("GIF results", () => {
  const r = (formats: Record<string, string>, url?: string) => ({ id: "g", url, media_formats: Object.fromEntries(Object.entries(formats).map(([k, v]) => [k, { url: v }])) });
  it.each([
    [r({ gif: "https://m.test/a.gif?cid=1&rid=2", mp4: "https://m.test/a.mp4" }), "https://m.test/a.gif"],
    [r({ mp4: "https://m.test/a.mp4?x=1#t" }), "https://m.test/a.mp4"],
    [r({ tinygif: "https://m.test/t.gif" }, "https://tenor.test/view/a?utm=1"), "https://tenor.test/view/a"],
    [r({}), ""],
  ])("a pick sends its gif, else mp4, else its own URL, without the query: %#", (result, url) => {
    expect(chosenGifUrl(result)).toBe(url);
  });

  it("previews tinygif, else nanogif, else gif; a GIPHY sticker takes its description, else its title, else Sticker", () => {
    expect([r({ gif: "g", nanogif: "n", tinygif: "t" }), r({ gif: "g", nanogif: "n" }), r({ gif: "g" })].map(gifPreviewUrl)).toEqual(["t", "n", "g"]);
    const names = [{ content_description: "A cat", title: "cat" }, { content_description: "", title: "cat" }, { title: "" }].map((x) => giphySticker({ id: "s", ...x, media_formats: { gif: { url: "https://m.test/s.gif" } } }));
    expect(names.map((s) => s.name)).toEqual(["A cat", "cat", "Sticker"]);
    expect(names[0]).toEqual({ id: "s", serverId: "", name: "A cat", url: "https://m.test/s.gif", uploaderId: "", createdAt: "" });
  });
});
