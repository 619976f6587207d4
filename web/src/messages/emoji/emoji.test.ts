import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { atlasCell, atlasSize, ATLAS_COLUMNS, ATLAS_ROWS, toneAtlasSize, toneCells, TONE_COLUMNS, TONE_ROWS } from "../../ui/emoji/emojiAtlas";
import { emojiCell, emojiText, loadEmojiData, type EmojiData } from "./emojiData";
import { commitPick, matchRank, pickText, searchItems, type PanelItem } from "./emojiPicks";
import { emojiStore } from "./emojiStore";
import { personalEmojiStore } from "./personalEmoji";
import { close, expressionPicker, isOpenFor, open, setTab, toggle } from "./expressionPicker";
import { buildRows, buildSections, moveSelection, SERVER_CAP, type Section } from "./panelSections";
import { MAX_RECENTS, readRecents, recentScore, recordRecent, RECENTS_KEY } from "./recents";
import type { CustomEmojiRecord } from "./types";

const DAY = 24 * 60 * 60 * 1000;
let data: EmojiData;
beforeAll(async () => {
  data = await loadEmojiData();
});
beforeEach(() => localStorage.clear());

const std = (id: string): PanelItem => ({ kind: "standard", emoji: data.byId.get(id)! });
const custom = (id: string, name: string, serverId?: string): CustomEmojiRecord => ({ id, name, url: `/e/${id}.png`, animated: false, serverId });

describe("atlas tables", () => {
  it.each([
    ["1f600", 0],
    ["1f602", 7],
    ["1f44d", 141],
    ["2764-fe0f", 503],
    ["not-an-emoji", -1],
  ])("%s sits in cell %i", (key, cell) => {
    expect(atlasCell(key)).toBe(cell);
  });

  it("gives each toneable emoji five tone cells, and none to the rest", () => {
    expect(toneCells("1f44d")).toEqual([135, 136, 137, 138, 139]);
    expect(toneCells("1f600")).toBeNull();
    expect(toneAtlasSize()).toBe(305);
  });

  it("fits both atlases into their grids", () => {
    expect(atlasSize()).toBeLessThanOrEqual(ATLAS_COLUMNS * ATLAS_ROWS);
    expect(ATLAS_COLUMNS * 32).toBe(1408);
    expect(ATLAS_ROWS * 32).toBe(1376);
    expect(toneAtlasSize() * 5).toBeLessThanOrEqual(TONE_COLUMNS * TONE_ROWS);
    expect([TONE_COLUMNS * 32, TONE_ROWS * 32]).toEqual([1280, 1248]);
  });

  it("lists every data-set emoji it shows in the plain atlas, in category order", () => {
    const all = data.categories.flatMap((c) => c.emojis);
    expect(all.length).toBe(atlasSize());
    all.forEach((e, i) => expect(e.cell).toBe(i));
    expect(data.categories.map((c) => c.id)).toEqual(["people", "nature", "foods", "activity", "places", "objects", "symbols", "flags"]);
  });
});

describe("standard picks and cells", () => {
  it.each([
    ["+1", 3, "👍🏽"],
    ["+1", 0, "👍"],
    ["+1", 5, "👍🏿"],
    ["grinning", 3, "😀"],
  ])("%s in tone %i gives %s", (id, tone, text) => {
    expect(pickText(std(id), { tone, currentServerId: null, tokens: false })).toBe(text);
  });

  it("draws a toned emoji from the tone atlas and falls back to the plain cell without one", () => {
    const thumbs = data.byId.get("+1")!;
    expect(emojiCell(thumbs, 3)).toEqual({ tones: true, cell: 137 });
    expect(emojiCell(thumbs, 0)).toEqual({ tones: false, cell: 141 });
    expect(emojiCell({ ...thumbs, toneCells: [-1, -1, -1, -1, -1] }, 2)).toEqual({ tones: false, cell: 141 });
    expect(emojiText(data.byId.get("grinning")!, 4)).toBe("😀");
  });

  it("keeps only aliases of at most 20 characters", () => {
    const all = data.categories.flatMap((c) => c.emojis);
    expect(all.every((e) => e.aliases.every((a) => a.length <= 20))).toBe(true);
    expect(data.byId.get("laughing")!.aliases).toContain("satisfied");
  });
});

describe("custom emoji picks", () => {
  const party = custom("e1", "party", "s1");
  const server: PanelItem = { kind: "custom", emoji: party, personal: false };
  const personal: PanelItem = { kind: "custom", emoji: { ...custom("p1", "mine"), createdAt: "2024-01-01" }, personal: true };
  it.each([
    ["own server", server, "s1", false, ":party:"],
    ["another server", server, "s2", false, "<:party:e1>"],
    ["a direct conversation", server, null, false, "<:party:e1>"],
    ["a reaction in its own server", server, "s1", true, "<:party:e1>"],
    ["a personal emoji", personal, "s1", false, "<:mine:p1>"],
  ] as const)("%s", (_what, item, currentServerId, tokens, text) => {
    expect(pickText(item, { tone: 0, currentServerId, tokens })).toBe(text);
  });

  it("writes an animated token with its marker", () => {
    expect(pickText({ kind: "custom", emoji: { ...party, animated: true }, personal: false }, { tone: 0, currentServerId: "s2", tokens: false })).toBe("<a:party:e1>");
  });

  it("records the use among the recents", () => {
    commitPick(server, { tone: 0, currentServerId: "s1", tokens: false }, 1000);
    commitPick(std("+1"), { tone: 2, currentServerId: "s1", tokens: false }, 2000);
    expect(readRecents()).toEqual({ "c:e1": { n: 1, t: 1000 }, "u:+1": { n: 1, t: 2000 } });
  });
});

describe("search", () => {
  it.each([
    ["fire", "fire", 0],
    ["fireworks", "fire", 1],
    ["camp_fire", "fire", 2],
    ["Camp fire", "fire", 2],
    ["bonfire", "fire", 3],
    ["water", "fire", -1],
  ])("%s against %s ranks %i", (name, q, rank) => {
    expect(matchRank(name, q)).toBe(rank);
  });

  it("ranks an emoji named exactly fire before fireworks", () => {
    const ids = searchItems("fire", data, [], []).map((i) => (i.kind === "standard" ? i.emoji.id : i.emoji.name));
    // Firefighter also carries the keyword "fire"; the emoji named so comes first.
    expect(ids[0]).toBe("fire");
    expect(ids.indexOf("fire")).toBeLessThan(ids.indexOf("fireworks"));
  });

  it("puts matching custom emoji before the standard ones, each group by rank", () => {
    const found = searchItems("Fire", data, [custom("p1", "my_fire")], [custom("e2", "firework", "s1"), custom("e3", "fire", "s1"), custom("e4", "ice", "s1")]);
    const names = found.slice(0, 3).map((i) => (i.kind === "custom" ? i.emoji.name : "?"));
    expect(names).toEqual(["fire", "firework", "my_fire"]);
    expect(found[3]?.kind).toBe("standard");
    expect(searchItems("   ", data, [], [])).toEqual([]);
  });
});

describe("recents", () => {
  afterEach(() => vi.useRealTimers());

  it("scores uses over one plus the age in weeks", () => {
    expect(recentScore({ n: 4, t: 0 }, 0)).toBe(4);
    expect(recentScore({ n: 4, t: 0 }, 7 * DAY)).toBe(2);
    expect(recentScore({ n: 4, t: 0 }, 21 * DAY)).toBe(1);
  });

  it("keeps the 60 best scores on a fake clock", () => {
    vi.useFakeTimers();
    vi.setSystemTime(100 * DAY);
    // An old entry used often, then 60 fresh single uses.
    for (let i = 0; i < 3; i++) recordRecent("u:old", 0);
    for (let i = 0; i < MAX_RECENTS; i++) recordRecent(`u:e${i}`, 100 * DAY);
    const kept = readRecents();
    expect(Object.keys(kept)).toHaveLength(MAX_RECENTS);
    // 3 uses 14 weeks ago score 0.2, below every fresh single use.
    expect(kept["u:old"]).toBeUndefined();
    expect(kept["u:e0"]).toEqual({ n: 1, t: 100 * DAY });
  });

  it("survives a broken stored value", () => {
    localStorage.setItem(RECENTS_KEY, "{nope");
    expect(readRecents()).toEqual({});
    localStorage.setItem(RECENTS_KEY, JSON.stringify({ "u:+1": { n: "x" }, "u:fire": { n: 2, t: 5 } }));
    expect(readRecents()).toEqual({ "u:fire": { n: 2, t: 5 } });
  });
});

describe("panel sections", () => {
  const many = (n: number, serverId: string) => Array.from({ length: n }, (_, i) => custom(`${serverId}-${i}`, `e${i}`, serverId));
  const fromStore = () => {
    const byServer = emojiStore.getState().byServer;
    return [
      { id: "s1", name: "Demo HQ", emojis: byServer.s1 ?? [] },
      { id: "s2", name: "Den", emojis: byServer.s2 ?? [] },
      { id: "s3", name: "Empty", emojis: byServer.s3 ?? [] },
    ];
  };
  afterEach(() => emojiStore.setState({ byServer: {} }));

  it("orders recents, personal, the current server, other servers, then the categories", () => {
    emojiStore.setState({ byServer: { s1: many(2, "s1"), s2: many(1, "s2"), s3: [] } });
    const now = 50 * DAY;
    const recents = { "u:+1": { n: 1, t: now }, "u:fire": { n: 5, t: now }, "c:s2-0": { n: 2, t: now }, "u:gone": { n: 9, t: now } };
    const sections = buildSections({ data, recents, personal: [], servers: fromStore(), now });
    expect(sections.map((s) => s.key)).toEqual(["recent", "personal", "server:s1", "server:s2", "people", "nature", "foods", "activity", "places", "objects", "symbols", "flags"]);
    expect(sections[0]!.items.map((i) => (i.kind === "standard" ? i.emoji.id : i.emoji.id))).toEqual(["fire", "s2-0", "+1"]);
  });

  it("offers a link when there are no personal emoji and caps big server sections", () => {
    const sections: Section[] = buildSections({ data: null, recents: {}, personal: [], servers: [{ id: "s1", name: "A", emojis: many(30, "s1") }, { id: "s2", name: "B", emojis: many(24, "s2") }], now: 0 });
    const { rows, nav } = buildRows(sections, new Set(), new Set());
    expect(rows.map((r) => r.kind)).toEqual(["header", "note", "header", "items", "items", "items", "more", "header", "items", "items", "items"]);
    const more = rows.find((r) => r.kind === "more");
    expect(more && more.kind === "more" && more.hidden).toBe(30 - (SERVER_CAP - 1));
    expect(nav).toHaveLength(23 + 24);
    const expanded = buildRows(sections, new Set(), new Set(["server:s1"]));
    expect(expanded.nav).toHaveLength(30 + 24);
    const collapsed = buildRows(sections, new Set(["server:s1", "personal"]), new Set());
    expect(collapsed.rows.map((r) => r.kind)).toEqual(["header", "header", "header", "items", "items", "items"]);
  });

  it("shows the stored personal emoji under Your emoji, and counts them among the recents", () => {
    personalEmojiStore.setState({ list: [{ ...custom("p1", "wave_me"), createdAt: "2024-01-01" }], status: "ready" });
    const personal = personalEmojiStore.getState().list;
    const sections = buildSections({ data: null, recents: { "c:p1": { n: 1, t: 0 } }, personal, servers: [], now: 0 });
    personalEmojiStore.setState({ list: [], status: "idle" });
    expect(sections.map((s) => [s.key, s.items.length])).toEqual([["recent", 1], ["personal", 1]]);
    const { rows } = buildRows(sections, new Set(), new Set());
    expect(rows.map((r) => r.kind)).toEqual(["header", "items", "header", "items"]);
    expect(pickText(sections[1]!.items[0]!, { tone: 0, currentServerId: "s1", tokens: false })).toBe("<:wave_me:p1>");
  });

  it("says there is nothing when no emoji are loaded", () => {
    const { rows } = buildRows(buildSections({ data: null, recents: {}, personal: [], servers: [], now: 0 }), new Set(), new Set());
    expect(rows).toEqual([{ kind: "note", section: null, note: "none" }]);
  });

  it("moves the selection by rows keeping the column, and by items across rows", () => {
    const sections = buildSections({ data: null, recents: {}, personal: [], servers: [{ id: "s1", name: "A", emojis: many(11, "s1") }, { id: "s2", name: "B", emojis: many(9, "s2") }], now: 0 });
    const { rows, nav } = buildRows(sections, new Set(), new Set());
    // Rows: s1 0-7, 8-10; s2 11-18, 19.
    const cases: [number, "ArrowUp" | "ArrowDown" | "ArrowLeft" | "ArrowRight", number][] = [
      [-1, "ArrowDown", 0],
      [6, "ArrowDown", 10],
      [10, "ArrowDown", 13],
      [13, "ArrowUp", 10],
      [2, "ArrowUp", 2],
      [7, "ArrowRight", 8],
      [8, "ArrowLeft", 7],
      [0, "ArrowLeft", 0],
      [19, "ArrowRight", 19],
      [18, "ArrowDown", 19],
    ];
    for (const [from, key, to] of cases) expect([from, key, moveSelection(rows, from, key, nav.length)]).toEqual([from, key, to]);
  });
});

describe("picker state", () => {
  beforeEach(() => expressionPicker.setState({ isOpen: false, activeTab: "emoji", channelId: null }));

  it("toggles closed only for the same channel and tab", () => {
    toggle("c1");
    expect(expressionPicker.getState()).toEqual({ isOpen: true, activeTab: "emoji", channelId: "c1" });
    toggle("c1", "gif");
    expect(expressionPicker.getState()).toMatchObject({ isOpen: true, activeTab: "gif" });
    toggle("c2", "gif");
    expect(expressionPicker.getState()).toMatchObject({ isOpen: true, channelId: "c2" });
    toggle("c2");
    expect(expressionPicker.getState().isOpen).toBe(false);
    open("c3", "sticker");
    toggle("c3", "sticker");
    expect(expressionPicker.getState().isOpen).toBe(false);
  });

  it("is open only for its channel", () => {
    open("c1");
    setTab("sticker");
    expect([isOpenFor("c1"), isOpenFor("c2"), isOpenFor(null)]).toEqual([true, false, false]);
    expect(expressionPicker.getState().activeTab).toBe("sticker");
    close();
    expect(isOpenFor("c1")).toBe(false);
  });
});
