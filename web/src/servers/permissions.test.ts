import { describe, expect, it, vi } from "vitest";
// @ts-expect-error the test platform is plain JavaScript
import { can as platformCan } from "../../../tests/platform/routes/serverRules.mjs";
import {
  ALL_PERMISSIONS,
  DEFAULT_EVERYONE_PERMS,
  EDITOR_MANAGED_PERMISSIONS,
  PERMISSIONS as P,
  ROLE_EDITOR_PERMISSION_KEYS,
  bAndNot,
  bHas,
  bOr,
  channelSupportsPermission,
  combine,
  computePermissions,
  createPermissionOverride,
  getChannelTypePermissions,
  hasPermission,
  moderationRights,
  normaliseSeed,
  outranks,
  planRoleMove,
  planRoleMoveRelative,
  type PermissionSeed,
  type Role,
} from "./permissions";

const HIGH = combine(["BYPASS_SLOWMODE", "MODERATE_MEMBERS", "VIEW_AUDIT_LOG", "MANAGE_WEBHOOKS", "MANAGE_EXPRESSIONS", "MANAGE_NICKNAMES", "CHANGE_NICKNAME", "PIN_MESSAGES"]);
const VIEW_SEND = combine(["VIEW_CHANNELS", "SEND_MESSAGES"]);

// A server like the seeded one: @everyone may view and send, a moderator role with high
// bits, a muted role that denies sending in #news, and one channel without overwrites.
function seed(patch: Partial<PermissionSeed> = {}): PermissionSeed {
  return normaliseSeed({
    ownerId: "owner",
    additionalAdmins: ["admin"],
    roles: [
      { id: "@everyone", name: "@everyone", position: 0, permissions: VIEW_SEND, isDefault: true },
      { id: "mod", name: "Moderator", position: 2, permissions: bOr(HIGH, "KICK_MEMBERS") },
      { id: "muted", name: "Muted", position: 1, permissions: 0 },
      { id: "boss", name: "Boss", position: 3, permissions: P.ADMINISTRATOR },
    ],
    myRoleIds: [],
    channelOverwrites: {
      news: [
        { type: "role", targetId: "@everyone", allow: 0, deny: P.SEND_MESSAGES },
        { type: "role", targetId: "muted", allow: 0, deny: P.SEND_MESSAGES },
        { type: "role", targetId: "mod", allow: P.SEND_MESSAGES, deny: 0 },
      ],
      open: [],
    },
    ...patch,
  });
}

const as = (userId: string, myRoleIds: string[], patch: Partial<PermissionSeed> = {}) => ({ s: seed({ myRoleIds, ...patch }), userId });

describe("computePermissions", () => {
  const deny = { type: "role", targetId: "@everyone", allow: 0, deny: ALL_PERMISSIONS };
  it.each([
    ["the owner under a denying overwrite", "owner", [], "locked", ALL_PERMISSIONS],
    ["an additional admin under a denying overwrite", "admin", [], "locked", ALL_PERMISSIONS],
    ["a role with ADMINISTRATOR under a denying overwrite", "u", ["boss"], "locked", ALL_PERMISSIONS],
    ["a plain member at server level", "u", [], undefined, VIEW_SEND],
    ["an unknown role id adds nothing", "u", ["ghost"], undefined, VIEW_SEND],
    ["a channel the seed does not list uses the server set", "u", [], "elsewhere", VIEW_SEND],
    ["an empty overwrite list uses the server set", "u", [], "open", VIEW_SEND],
    ["@everyone denies sending in #news", "u", [], "news", P.VIEW_CHANNELS],
    ["a role deny alone keeps it denied", "u", ["muted"], "news", P.VIEW_CHANNELS],
    ["among roles an allow beats a deny", "u", ["muted", "mod"], "news", bOr(bOr(VIEW_SEND, HIGH), "KICK_MEMBERS")],
  ])("%s", (_name, userId, roles, channel, want) => {
    const s = seed({ myRoleIds: roles as string[], channelOverwrites: { ...seed().channelOverwrites, locked: [deny] } });
    expect(computePermissions(s, userId as string, channel as string | undefined)).toBe(want);
  });

  it("a member overwrite then removes what the roles allowed, under either type name", () => {
    for (const type of ["member", "user"]) {
      const { s } = as("u", ["muted", "mod"]);
      s.channelOverwrites.news = [...s.channelOverwrites.news, { type, targetId: "u", allow: 0, deny: P.SEND_MESSAGES }];
      expect(hasPermission(computePermissions(s, "u", "news"), "SEND_MESSAGES"), type).toBe(false);
    }
  });

  it("without an @everyone row every member gets the default set", () => {
    const s = seed({ roles: [{ id: "mod", position: 1, permissions: P.KICK_MEMBERS }] });
    expect(computePermissions(s, "u")).toBe(DEFAULT_EVERYONE_PERMS);
    expect(computePermissions({ ...s, myRoleIds: ["mod"] }, "u")).toBe(bOr(DEFAULT_EVERYONE_PERMS, "KICK_MEMBERS"));
  });

  it("bits 40 to 47 survive every combine", () => {
    const { s } = as("u", ["mod"]);
    s.channelOverwrites.high = [
      { type: "role", targetId: "@everyone", allow: P.PIN_MESSAGES, deny: 0 },
      { type: "role", targetId: "mod", allow: P.MANAGE_NICKNAMES, deny: P.BYPASS_SLOWMODE },
      { type: "user", targetId: "u", allow: P.CHANGE_NICKNAME, deny: P.VIEW_AUDIT_LOG },
    ];
    const set = computePermissions(s, "u", "high");
    expect(bHas(set, bAndNot(HIGH, combine(["BYPASS_SLOWMODE", "VIEW_AUDIT_LOG"])))).toBe(true);
    expect(bHas(set, "BYPASS_SLOWMODE") || bHas(set, "VIEW_AUDIT_LOG")).toBe(false);
    // The same union on plain numbers loses them: the reason every combine uses BigInt.
    expect((P.PIN_MESSAGES | P.SEND_MESSAGES) === bOr("PIN_MESSAGES", "SEND_MESSAGES")).toBe(false);
  });

  it("a role whose permissions BigInt cannot take counts as no bits, beside good roles", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    for (const bad of [null, undefined, 1.5, "12abc", "", {}]) {
      const s = seed({ roles: [...seed().roles, { id: "broken", permissions: bad }], myRoleIds: ["broken", "mod"] });
      expect(computePermissions(s, "u"), String(bad)).toBe(bOr(bOr(VIEW_SEND, HIGH), "KICK_MEMBERS"));
    }
    warn.mockRestore();
  });

  it("permission values arrive as numbers or decimal text", () => {
    const s = seed({ roles: [{ id: "@everyone", permissions: String(P.PIN_MESSAGES + P.VIEW_CHANNELS) }] });
    expect(computePermissions(s, "u")).toBe(P.PIN_MESSAGES + P.VIEW_CHANNELS);
  });
});

describe("hasPermission", () => {
  it.each([
    ["ADMINISTRATOR holds everything", P.ADMINISTRATOR, "PIN_MESSAGES", true],
    ["MANAGE_CHANNELS implies pins", P.MANAGE_CHANNELS, "PIN_MESSAGES", true],
    ["MANAGE_CHANNELS implies moving members", P.MANAGE_CHANNELS, "MOVE_MEMBERS", true],
    ["MANAGE_CHANNELS implies managing threads", P.MANAGE_CHANNELS, "MANAGE_THREADS", true],
    ["MANAGE_CHANNELS does not imply sending", P.MANAGE_CHANNELS, "SEND_MESSAGES", false],
    ["reading tasks is viewing channels", P.VIEW_CHANNELS, "READ_TASKS", true],
    ["reading events needs viewing", P.SEND_MESSAGES, "READ_EVENTS", false],
    ["the read bit alone is not enough", P.READ_THREADS, "READ_THREADS", false],
    ["managing events is managing channels", P.MANAGE_EVENTS, "MANAGE_EVENTS", false],
    ["a plain bit", P.SEND_MESSAGES, "SEND_MESSAGES", true],
    ["a high plain bit", P.MODERATE_MEMBERS, "MODERATE_MEMBERS", true],
    ["no cache, no rights", 0, "VIEW_CHANNELS", false],
    ["a BigInt set takes the same rules", BigInt(P.MANAGE_CHANNELS), "PIN_MESSAGES", true],
    ["a mask of several bits needs them all", P.SEND_MESSAGES, VIEW_SEND, false],
    ["ADMINISTRATOR holds any mask", P.ADMINISTRATOR, VIEW_SEND, true],
    ["asking for no bit is never a yes", ALL_PERMISSIONS, 0, false],
    ["asking for a BigInt zero likewise", P.ADMINISTRATOR, 0n, false],
    ["a right that does not exist is never held", ALL_PERMISSIONS, "MANAGE_EVERYTHING", false],
    ["an unassigned bit is no right", ALL_PERMISSIONS, 2 ** 23, false],
    ["a value that is not a permission at all", P.ADMINISTRATOR, undefined, false],
  ])("%s", (_n, set, p, want) => expect(hasPermission(set, p as keyof typeof P)).toBe(want));

  it("answers as the BigInt rules do for every bit of every one-bit set", () => {
    const keys = Object.keys(P) as (keyof typeof P)[];
    for (const have of keys) for (const want of keys) {
      expect(hasPermission(P[have], want), `${have} → ${want}`).toBe(hasPermission(BigInt(P[have]), BigInt(P[want])));
    }
  });
});

describe("the platform's own reading of rights", () => {
  // A member of a one-channel server whose @everyone role holds `set`, asked through the
  // test platform's check: every control the client offers must be one the platform allows.
  const can = platformCan as (server: unknown, userId: string, name: string, channelId?: string) => boolean;
  const platform = (set: number) => ({
    ownerId: "owner",
    admins: [],
    roles: [{ id: "@everyone", permissions: String(set), position: 0 }],
    members: [{ userId: "u", roleIds: [] }],
    channels: [{ id: "c", overwrites: [] }],
  });
  const keys = Object.keys(P) as (keyof typeof P)[];
  const sets: [string, number][] = [
    ...keys.map((k): [string, number] => [k, P[k]]),
    ["VIEW_CHANNELS and MANAGE_CHANNELS", combine(["VIEW_CHANNELS", "MANAGE_CHANNELS"])],
    ["the default @everyone set", DEFAULT_EVERYONE_PERMS],
    ["nothing", 0],
  ];

  it.each(sets)("agrees with the client for every right, holding %s", (_name, set) => {
    for (const key of keys) {
      expect(can(platform(set), "u", key, "c"), key).toBe(hasPermission(set, key));
      expect(can(platform(set), "u", key), `${key} at server level`).toBe(hasPermission(set, key));
    }
  });
});

describe("outranks and the moderation rights", () => {
  const s = seed();
  it.each([
    ["oneself", "u", ["mod"], "u", [], true],
    ["toward the owner", "admin", [], "owner", [], false],
    ["the owner toward an admin", "owner", [], "admin", [], true],
    ["toward an admin", "u", ["boss"], "admin", [], false],
    ["an admin toward anyone else", "admin", [], "u", ["boss"], true],
    ["a higher role", "u", ["mod"], "v", ["muted"], true],
    ["an equal role", "u", ["mod"], "v", ["mod"], false],
    ["a role against none (−1)", "u", ["muted"], "v", [], true],
    ["none against none", "u", [], "v", [], false],
    ["the default role counts for nothing", "u", ["@everyone"], "v", [], false],
  ])("%s", (_n, me, mine, target, theirs, want) => {
    expect(outranks({ ...s, myRoleIds: mine as string[] }, me as string, target as string, theirs as string[])).toBe(want);
  });

  it("no seed or no user lets the server decide", () => {
    expect(outranks(null, "u", "owner", [])).toBe(true);
    expect(outranks(s, null, "owner", [])).toBe(true);
  });

  it("are plain bit tests of the server set, refused toward oneself, the owner and admins", () => {
    const mod = { ...s, myRoleIds: ["mod"] };
    const rights = (me: string, set: number, target: string, roles: string[] = [], sd = mod) => moderationRights(sd, me, set, target, roles);
    expect(rights("u", P.KICK_MEMBERS | P.BAN_MEMBERS, "v", ["muted"])).toEqual({ kick: true, ban: true, editNickname: false, manageRoles: false, timeout: false });
    // MANAGE_CHANNELS implies nothing here, unlike hasPermission.
    expect(rights("u", P.MANAGE_CHANNELS, "v", ["muted"]).kick).toBe(false);
    expect(rights("u", P.MODERATE_MEMBERS, "v", []).timeout).toBe(true);
    expect(rights("u", P.MODERATE_MEMBERS, "u", []).timeout).toBe(false);
    expect(rights("u", P.ADMINISTRATOR, "owner").kick).toBe(false);
    expect(rights("owner", 0, "admin", [], s)).toMatchObject({ kick: true, ban: true, timeout: false });
    expect(rights("admin", 0, "admin2", [], { ...s, additionalAdmins: ["admin", "admin2"] }).kick).toBe(false);
    expect(rights("u", P.CHANGE_NICKNAME, "u").editNickname).toBe(true);
    expect(rights("u", P.CHANGE_NICKNAME, "v", ["muted"]).editNickname).toBe(false);
    expect(rights("u", P.MANAGE_NICKNAMES, "v", ["muted"]).editNickname).toBe(true);
    expect(rights("u", P.MANAGE_NICKNAMES, "v", ["boss"]).editNickname).toBe(false);
    // Managing roles ignores rank.
    expect(rights("u", P.MANAGE_ROLES, "v", ["boss"]).manageRoles).toBe(true);
  });
});

describe("channel type rows", () => {
  const keys = (type: string) => getChannelTypePermissions(type).map((r) => r.key);
  it.each([
    [["text", "TEXT", "text_channel"], ["SEND_MESSAGES", "READ_MESSAGE_HISTORY", "EMBED_LINKS", "ATTACH_FILES", "ADD_REACTIONS", "MENTION_EVERYONE", "MANAGE_MESSAGES", "PIN_MESSAGES"]],
    [["video", "voice_channel"], ["CONNECT", "SPEAK", "USE_CAMERA", "SCREEN_SHARE", "MUTE_MEMBERS", "DEAFEN_MEMBERS", "MOVE_MEMBERS"]],
    [["threads", "thread_channel"], ["CREATE_THREADS", "SEND_MESSAGES", "EMBED_LINKS", "ATTACH_FILES", "ADD_REACTIONS"]],
    [["tasks", "task", "Task_Channel"], ["CREATE_TASKS"]],
    [["calendar", "event", "events", "calendar_channel"], ["CREATE_EVENTS"]],
    [["game", "voice"], ["SEND_MESSAGES", "READ_MESSAGE_HISTORY", "EMBED_LINKS", "ATTACH_FILES", "ADD_REACTIONS", "CONNECT", "SPEAK", "USE_CAMERA", "SCREEN_SHARE", "CREATE_TASKS", "CREATE_EVENTS"]],
  ])("%j", (types, rest) => {
    for (const type of types) expect(keys(type), type).toEqual(["VIEW_CHANNELS", "MANAGE_CHANNELS", ...rest]);
  });

  it("have their own names where the editor words them differently", () => {
    const names = (type: string) => Object.fromEntries(getChannelTypePermissions(type).map((r) => [r.key, r.name]));
    expect(names("text")).toMatchObject({ VIEW_CHANNELS: "View Channel", MANAGE_CHANNELS: "Manage Channel", MENTION_EVERYONE: "Mention @everyone" });
    expect(names("threads").SEND_MESSAGES).toBe("Reply to Posts");
    expect(getChannelTypePermissions("text")[2]).toEqual({ key: "SEND_MESSAGES", name: "Send Messages", value: P.SEND_MESSAGES });
  });

  it("a category unites the types, each key once, the first name winning", () => {
    const rows = getChannelTypePermissions("category");
    expect(new Set(rows.map((r) => r.key)).size).toBe(rows.length);
    expect(rows.map((r) => r.key).slice(2, 11)).toEqual(["SEND_MESSAGES", "READ_MESSAGE_HISTORY", "EMBED_LINKS", "ATTACH_FILES", "ADD_REACTIONS", "MENTION_EVERYONE", "MANAGE_MESSAGES", "PIN_MESSAGES", "CONNECT"]);
    expect(rows.find((r) => r.key === "SEND_MESSAGES")?.name).toBe("Send Messages");
    expect(rows.map((r) => r.key).slice(-3)).toEqual(["CREATE_THREADS", "CREATE_TASKS", "CREATE_EVENTS"]);
  });

  it("supported bits per type", () => {
    expect(channelSupportsPermission("tasks", "KICK_MEMBERS")).toBe(true);
    expect(channelSupportsPermission("text", "CONNECT")).toBe(false);
    expect(channelSupportsPermission("threads", "READ_MESSAGE_HISTORY")).toBe(false);
    expect(channelSupportsPermission("threads", "PIN_MESSAGES")).toBe(true);
    expect(channelSupportsPermission("video", "SCREEN_SHARE")).toBe(true);
    expect(channelSupportsPermission("voice", "SCREEN_SHARE")).toBe(false);
    expect(channelSupportsPermission("game", "SEND_MESSAGES")).toBe(false);
  });

  it("the editor manages 33 keys and an override ORs its lists", () => {
    expect(ROLE_EDITOR_PERMISSION_KEYS).toHaveLength(33);
    expect(bHas(EDITOR_MANAGED_PERMISSIONS, "MANAGE_THREADS")).toBe(false);
    expect(createPermissionOverride("r1", "role", ["PIN_MESSAGES", "SEND_MESSAGES"], [])).toEqual({ target_id: "r1", target_type: "role", allow: P.PIN_MESSAGES + P.SEND_MESSAGES, deny: 0 });
  });
});

describe("role moves", () => {
  const roles: Role[] = [
    { id: "@everyone", name: "@everyone", position: 0 },
    { id: "server_owner", name: "Owner", position: 99 },
    { id: "a", name: "Alpha", position: 3 },
    { id: "b", name: "Beta", position: 2 },
    { id: "c", name: "Gamma", position: 1 },
  ];
  it("swap neighbours, send only what changed, never the fixed roles", () => {
    expect(planRoleMove(roles, "c", "up")).toEqual([
      { roleId: "c", position: 2 },
      { roleId: "b", position: 1 },
    ]);
    expect(planRoleMove(roles, "a", "up")).toEqual([]);
    expect(planRoleMove(roles, "c", "down")).toEqual([]);
    expect(planRoleMove(roles, "@everyone", "up")).toEqual([]);
  });

  it("relative moves renumber from the top", () => {
    expect(planRoleMoveRelative(roles, "c", "a", "before")).toEqual([
      { roleId: "c", position: 3 },
      { roleId: "a", position: 2 },
      { roleId: "b", position: 1 },
    ]);
    expect(planRoleMoveRelative(roles, "a", "b", "before")).toEqual([]);
    expect(planRoleMoveRelative(roles, "a", "server_owner", "after")).toEqual([]);
  });

  it("equal positions fall back to names, missing positions to 0", () => {
    const tied: Role[] = [{ id: "z", name: "Zed" }, { id: "y", name: "Yak", position: 0 }];
    expect(planRoleMove(tied, "z", "up")).toEqual([
      { roleId: "z", position: 2 },
      { roleId: "y", position: 1 },
    ]);
  });
});
