import { describe, expect, it } from "vitest";
import { bOr, combine, moderationRights, PERMISSIONS as P, type PermissionSeed } from "../../servers";
import { cardMenuEntries, NO_RIGHTS, type CardMenuContext } from "./cardMenu";

// Bits above 31: combined as big integers, never with `|`.
const MOD = combine(["KICK_MEMBERS", "BAN_MEMBERS", "MODERATE_MEMBERS", "MANAGE_NICKNAMES"]);
const seed: PermissionSeed = {
  ownerId: "owner",
  additionalAdmins: ["admin", "admin2"],
  roles: [
    { id: "@everyone", position: 0 },
    { id: "high", position: 3 },
    { id: "mod", position: 2 },
    { id: "low", position: 1 },
  ],
  myRoleIds: [],
  channelOverwrites: {},
};
// Who holds which roles: the viewer's own come from the seed.
const ROLES: Record<string, string[]> = { modA: ["mod"], modB: ["mod"], boss: ["high"], pleb: ["low"], nobody: [] };

function entries(viewer: string, set: number, target: string, extra: Partial<CardMenuContext> = {}) {
  const rights = moderationRights({ ...seed, myRoleIds: ROLES[viewer] ?? [] }, viewer, set, target, ROLES[target] ?? []);
  const ctx: CardMenuContext = { self: viewer === target, inServer: true, friend: false, blocked: false, hasNote: false, hasNickname: false, hasServerAvatar: false, timedOut: false, rights, canReport: false, ...extra };
  const { main, danger } = cardMenuEntries(ctx);
  return [...main, ...danger].filter((e) => !["addNote", "viewProfile", "copyId", "block"].includes(e));
}

describe("card menu gates", () => {
  it.each([
    ["a moderator toward a lower member", "modA", MOD, "pleb", ["changeNickname", "timeout", "kick", "ban"]],
    ["a moderator toward a member without roles", "modA", MOD, "nobody", ["changeNickname", "timeout", "kick", "ban"]],
    ["a moderator toward an equal rank: nothing", "modA", MOD, "modB", []],
    ["a moderator toward a higher rank: nothing", "modA", MOD, "boss", []],
    ["a member without rights: nothing", "pleb", 0, "nobody", []],
    ["kick alone gives only kick", "modA", P.KICK_MEMBERS, "pleb", ["kick"]],
    ["ADMINISTRATOR grants every action", "modA", P.ADMINISTRATOR, "pleb", ["changeNickname", "timeout", "kick", "ban"]],
    ["the owner toward an admin: kick and ban, never a time-out", "owner", 0, "admin", ["changeNickname", "kick", "ban"]],
    ["an admin toward another admin: nothing", "admin", 0, "admin2", []],
    ["an admin toward the owner: nothing", "admin", 0, "owner", []],
    ["an admin toward a member: everything", "admin", 0, "boss", ["changeNickname", "timeout", "kick", "ban"]],
    ["ADMINISTRATOR toward the owner: nothing", "boss", P.ADMINISTRATOR, "owner", []],
    ["oneself with the nickname right: own nickname and server avatar, no moderation", "modA", bOr(MOD, "CHANGE_NICKNAME"), "modA", ["changeMyNickname", "setServerAvatar"]],
    ["oneself without CHANGE_NICKNAME: no nickname entry", "pleb", 0, "pleb", ["setServerAvatar"]],
    ["the owner toward themselves", "owner", 0, "owner", ["changeMyNickname", "setServerAvatar"]],
  ])("%s", (_name, viewer, set, target, want) => {
    expect(entries(viewer as string, set as number, target as string)).toEqual(want);
  });

  it("flips entries by what the target has", () => {
    expect(entries("modA", MOD, "pleb", { hasNickname: true, timedOut: true })).toEqual(["changeNickname", "removeNickname", "removeTimeout", "kick", "ban"]);
    expect(entries("owner", 0, "owner", { hasServerAvatar: true })).toEqual(["changeMyNickname", "changeServerAvatar", "removeServerAvatar"]);
  });

  it("outside a server offers no server entries, whatever the rights; friends get a friend nickname", () => {
    const all = { kick: true, ban: true, editNickname: true, manageRoles: true, timeout: true };
    const ctx: CardMenuContext = { self: false, inServer: false, friend: true, blocked: true, hasNote: true, hasNickname: true, hasServerAvatar: true, timedOut: false, rights: all, canReport: true };
    expect(cardMenuEntries(ctx)).toEqual({ main: ["editNote", "friendNickname", "viewProfile", "copyId"], danger: ["removeFriend", "unblock", "report"] });
  });

  it("oneself gets no note, friend, block or report entries", () => {
    const ctx: CardMenuContext = { self: true, inServer: false, friend: false, blocked: false, hasNote: false, hasNickname: false, hasServerAvatar: false, timedOut: false, rights: NO_RIGHTS, canReport: true };
    expect(cardMenuEntries(ctx)).toEqual({ main: ["viewProfile", "copyId"], danger: [] });
  });
});
