import { describe, expect, it } from "vitest";
import { ALL_PERMISSIONS, PERMISSIONS, combine, type WireOverwrite } from "../permissions";
import { applyChoice, canEditRow, mayManageScope, rowState } from "./overwriteRows";

const SEND = PERMISSIONS.SEND_MESSAGES;
const HIGH = PERMISSIONS.PIN_MESSAGES; // bit 47: above what 32-bit operators keep
const role = (id: string, allow: number, deny: number): WireOverwrite => ({ target_id: id, target_type: "role", allow, deny });

describe("overwrite row state", () => {
  it.each([
    ["no overwrite", undefined, SEND, "inherit"],
    ["allowed", role("r", SEND, 0), SEND, "allow"],
    ["denied", role("r", 0, SEND), SEND, "deny"],
    ["in both lists reads allow", role("r", SEND, SEND), SEND, "allow"],
    ["other bits only", role("r", PERMISSIONS.CONNECT, PERMISSIONS.SPEAK), SEND, "inherit"],
    ["a high bit denied", role("r", SEND, HIGH), HIGH, "deny"],
    ["a high bit allowed beside others", role("r", combine([SEND, HIGH]), 0), HIGH, "allow"],
    ["part of a multi-bit row allowed", role("r", SEND, 0), combine([SEND, HIGH]), "inherit"],
  ] as const)("%s", (_name, overwrite, bits, want) => {
    expect(rowState(overwrite, bits)).toBe(want);
  });
});

describe("choosing on a row", () => {
  const target = { id: "r_mod", type: "role" } as const;

  it.each([
    ["allow moves the bit out of deny", role("r_mod", 0, SEND), "allow", SEND, 0],
    ["deny moves the bit out of allow", role("r_mod", SEND, 0), "deny", 0, SEND],
    ["inherit clears both", role("r_mod", SEND, SEND), "inherit", 0, 0],
    ["other bits stay", role("r_mod", PERMISSIONS.CONNECT, PERMISSIONS.SPEAK), "deny", PERMISSIONS.CONNECT, combine([PERMISSIONS.SPEAK, SEND])],
  ] as const)("%s", (_name, before, choice, allow, deny) => {
    const other = role("r_other", SEND, 0);
    const out = applyChoice([other, before], target, SEND, choice);
    expect(out).toEqual([other, { target_id: "r_mod", target_type: "role", allow, deny }]);
  });

  it("the first choice creates the target's overwrite; a member and a role with one id stay apart", () => {
    const asRole = applyChoice([], target, SEND, "deny");
    expect(asRole).toEqual([{ target_id: "r_mod", target_type: "role", allow: 0, deny: 256 }]);
    const both = applyChoice(asRole, { id: "r_mod", type: "user" }, SEND, "allow");
    expect(both).toEqual([asRole[0], { target_id: "r_mod", target_type: "user", allow: 256, deny: 0 }]);
  });

  it("keeps bits above 32 when changing a low one", () => {
    const out = applyChoice([role("r_mod", HIGH, HIGH)], target, SEND, "deny");
    expect(out[0]).toMatchObject({ allow: HIGH, deny: combine([HIGH, SEND]) });
  });
});

describe("who may change a row", () => {
  const MANAGE = PERMISSIONS.MANAGE_CHANNELS;
  it.each([
    ["server-level manager", MANAGE, null, true],
    ["administrator", PERMISSIONS.ADMINISTRATOR, null, true],
    ["manager in the channel only", 0, MANAGE, true],
    ["no right anywhere", SEND, SEND, false],
    ["category: channel sets do not count", SEND, null, false],
  ] as const)("scope: %s", (_name, server, channel, want) => {
    expect(mayManageScope(server, channel)).toBe(want);
  });

  it.each([
    ["manager holding the bit", true, combine([PERMISSIONS.MANAGE_CHANNELS, SEND]), SEND, true],
    ["manager lacking the bit", true, PERMISSIONS.MANAGE_CHANNELS, SEND, false],
    ["holder who may not manage", false, ALL_PERMISSIONS, SEND, false],
    ["owner's full set", true, ALL_PERMISSIONS, HIGH, true],
    ["manage-channels implies pin", true, PERMISSIONS.MANAGE_CHANNELS, HIGH, true],
  ] as const)("row: %s", (_name, manage, scope, bits, want) => {
    expect(canEditRow(manage, scope, bits)).toBe(want);
  });
});
