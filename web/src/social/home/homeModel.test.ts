import { beforeAll, describe, expect, it } from "vitest";
import { i18n } from "@lingui/core";
import type { Friendship } from "../friendTypes";
import type { Presence } from "../presenceState";
import { buildFriendRows } from "./friendRows";
import {
  capCount,
  friendSecondLine,
  greeting,
  groupFriendRows,
  liveRoomPeople,
  pickLiveRoom,
  pullDistance,
  PULL_TRIGGER_PX,
  requestNames,
  topServers,
  type FriendRow,
} from "./homeModel";
import type { HomeVoiceStates } from "./homeSources";

beforeAll(() => i18n.loadAndActivate({ locale: "en", messages: {} }));

describe("greeting", () => {
  it.each([
    [0, "Late night,"],
    [4, "Late night,"],
    [5, "Morning,"],
    [11, "Morning,"],
    [12, "Afternoon,"],
    [17, "Afternoon,"],
    [18, "Evening,"],
    [23, "Evening,"],
  ])("at %i h: %s", (hour, text) => expect(greeting(hour)).toBe(text));
});

const vs = (userId: string, extra: Record<string, unknown> = {}) => ({ userId, ...extra });
const users = (...ids: string[]) => Object.fromEntries(ids.map((id) => [id, vs(id)]));

describe("live room", () => {
  const rail = new Set(["s1", "s2"]);
  const friends = new Set(["f1", "f2", "f3", "f4", "f5"]);

  it.each<[string, HomeVoiceStates, string | null]>([
    ["an equal score keeps the channel met first", { s1: { a: users("u1", "u2") }, s2: { b: users("u3", "u4") } }, "s1/a"],
    ["a friend outweighs many strangers", { s1: { a: users("u1", "u2", "u3", "u4", "u5") }, s2: { b: users("f1") } }, "s2/b"],
    ["a server outside the rail is never chosen", { gone: { x: users("f1", "f2", "f3") }, s1: { a: users("u1") } }, "s1/a"],
    ["the direct call key is left out", { DM: { call: users("f1", "f2") }, s2: { b: users("u1") } }, "s2/b"],
    ["empty channels and no voice give no room", { s1: { a: {} } }, null],
  ])("%s", (_name, voice, want) => {
    const room = pickLiveRoom(voice, rail, friends, "me");
    expect(room ? `${room.serverId}/${room.channelId}` : null).toBe(want);
  });

  it("a streaming friend alone is the streamer with nobody else named; others stop at three", () => {
    const alone = pickLiveRoom({ s1: { a: { f1: vs("f1", { selfStream: true }), u1: vs("u1") } } }, rail, friends, "me")!;
    expect(alone.streamerId).toBe("f1");
    expect(liveRoomPeople(alone)).toEqual({ friendNames: [], streamer: true, count: 2 });

    const busy = pickLiveRoom({ s1: { a: { ...users("f2", "f3", "f4", "f5"), f1: vs("f1", { selfStream: true }), me: vs("me") } } }, rail, friends, "me")!;
    expect(busy.selfHere).toBe(true);
    expect(liveRoomPeople(busy)).toEqual({ friendNames: ["f2", "f3", "f4"], streamer: true, count: 6 });

    const strangers = pickLiveRoom({ s1: { a: { u1: vs("u1", { selfStream: true }) } } }, rail, friends, "me")!;
    expect([strangers.streamerId, strangers.anyoneStreaming]).toEqual([null, true]);
    expect(liveRoomPeople(strangers)).toEqual({ friendNames: null, count: 1 });
  });
});

describe("top servers", () => {
  const servers = ["a", "b", "c", "d", "e", "f", "g"].map((id) => ({ id, name: id.toUpperCase() }));

  it("unread first, most unread first, then rail order; six of them", () => {
    const top = topServers(
      servers,
      {
        serverChannels: { c: [{ id: "c1", name: "general" }, { id: "c2", name: "games" }] },
        unreadCounts: { c1: 3, c2: 147 },
        serverUnreadTotals: { c: 1, e: 4, g: 4 },
      },
      { a: { v: users("u1", "u2") } },
    );
    expect(top.map((s) => s.id)).toEqual(["c", "e", "g", "a", "b", "d"]);
    // Loaded channels are summed (the server total is ignored) and name the top channel.
    expect(top[0]).toMatchObject({ unread: 150, topChannel: { id: "c2", name: "games" } });
    expect(capCount(top[0]!.unread)).toBe("99+");
    expect(top[1]).toMatchObject({ unread: 4, topChannel: null });
    expect(top[3]).toMatchObject({ unread: 0, voiceCount: 2 });
  });

  it.each([
    [0, 99, "0"],
    [99, 99, "99"],
    [100, 99, "99+"],
    [9, 9, "9"],
    [10, 9, "9+"],
  ])("%i capped at %i reads %s", (n, max, text) => expect(capCount(n, max)).toBe(text));
});

describe("friends panel rows", () => {
  const presenceOf = (map: Record<string, Presence>) => (id: string) => map[id];
  const friend = (id: string, details: Friendship["details"]): Friendship => ({ id: `fs_${id}`, userId: id, friendId: id, otherUserId: id, status: "friends", details });

  it("names, statuses, activities and voice places come from details, presence, lookups and voice states", () => {
    const rows = buildFriendRows(
      [
        friend("a", { name: "Alice", statusText: "details status" }),
        friend("b", { username: "bob" }),
        friend("c", { customStatus: "custom" }),
        friend("d", {}),
        friend("e", { name: "Eve" }),
      ],
      presenceOf({
        a: { statusType: "online", isOnline: true, activityName: "Rocket League" },
        b: { statusType: "idle", isOnline: true },
        c: { statusType: "invisible", isOnline: false },
        e: { statusType: "dnd", isOnline: true },
      }),
      { c: "Cara" },
      { s1: { v1: { e: vs("e", { selfMute: true }) } } },
      [{ id: "s1", name: "HQ" }],
      { s1: [{ id: "v1", name: "Lounge" }] },
    );
    expect(rows.map((r) => [r.name, r.status, r.activity])).toEqual([
      ["Alice", "online", "Rocket League"],
      ["bob", "idle", ""],
      ["Cara", "offline", "custom"],
      ["…", "offline", ""],
      ["Eve", "dnd", ""],
    ]);
    expect(rows[4]!.voice).toEqual({ channelName: "Lounge", serverName: "HQ", streaming: false, muted: true });
  });

  const row = (over: Partial<FriendRow>): FriendRow => ({ id: "x", name: "X", username: "x", status: "online", activity: "", voice: null, ...over });
  const voice = (v: Partial<NonNullable<FriendRow["voice"]>>) => ({ channelName: null, serverName: null, streaming: false, muted: false, ...v });

  it.each<[string, Partial<FriendRow>, string]>([
    ["offline wins over voice", { status: "offline", voice: voice({ channelName: "Lounge" }) }, "Offline"],
    ["in a known channel, streaming", { voice: voice({ channelName: "Lounge", streaming: true, muted: true }) }, "In Lounge · streaming"],
    ["in voice on a known server, muted", { voice: voice({ serverName: "HQ", muted: true }) }, "In voice · HQ · muted"],
    ["in voice, nowhere known", { voice: voice({}) }, "In voice"],
    ["idle with an activity", { status: "idle", activity: "Chess" }, "Chess"],
    ["idle", { status: "idle" }, "Idle"],
    ["do not disturb", { status: "dnd" }, "Do not disturb"],
    ["online", {}, "Online"],
  ])("second line: %s", (_name, over, text) => expect(friendSecondLine(row(over))).toBe(text));

  it("groups in voice (not offline), online and offline", () => {
    const g = groupFriendRows([
      row({ id: "v", voice: voice({}) }),
      row({ id: "gone", status: "offline", voice: voice({}) }),
      row({ id: "on", status: "dnd" }),
    ]);
    expect([g.inVoice, g.online, g.offline].map((l) => l.map((r) => r.id))).toEqual([["v"], ["on"], ["gone"]]);
  });
});

describe("request names", () => {
  it.each<[string[], string, string]>([
    [["Hana"], "en", "Hana"],
    [["Hana", "Dan"], "en", "Hana and Dan"],
    [["Hana", "Dan"], "de", "Hana und Dan"],
    [["Hana", "Dan", "Kai"], "en", "Hana, Dan and 1 other"],
    [["Hana", "Dan", "Kai", "Lea"], "en", "Hana, Dan and 2 others"],
  ])("%j in %s", (names, locale, text) => expect(requestNames(names, locale)).toBe(text));
});

describe("pull to refresh", () => {
  it.each([
    [-40, 0, false],
    [100, 40, false],
    [199, 79.6, false],
    [200, 80, true],
    [250, 100, true],
    [600, 100, true],
  ])("a %i px travel pulls %f px (refreshes: %s)", (travel, distance, refreshes) => {
    expect(pullDistance(travel)).toBeCloseTo(distance);
    expect(pullDistance(travel) >= PULL_TRIGGER_PX).toBe(refreshes);
  });
});
