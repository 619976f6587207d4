import { describe, expect, it } from "vitest";
import { baseOrder, evaluateRail, moveInRail, pinAt, railLayout, readServerDrag, unpin } from "./railOrder";

const five = ["a", "b", "c", "d", "e"];

describe("rail layout", () => {
  it.each([
    ["nothing stored or pinned: four on the rail", five, [], [], ["a", "b", "c", "d"], ["e"]],
    ["stored order first, vanished ids dropped, the rest in store order", five, ["e", "gone", "c"], [], ["e", "c", "a", "b"], ["d"]],
    ["pinned: exactly the pinned, drawer in base order", five, ["e", "d"], ["c", "gone", "a"], ["c", "a"], ["e", "d", "b"]],
    ["fewer than four servers", ["a", "b"], [], [], ["a", "b"], []],
  ])("%s", (_name, ids, stored, pinned, rail, drawer) => {
    expect(railLayout(ids, stored, pinned)).toEqual({ rail, drawer });
  });

  it("keeps duplicates in stored lists from doubling a server", () => {
    expect(baseOrder(["a", "b"], ["b", "b", "a"])).toEqual(["b", "a"]);
  });
});

describe("auto-pin", () => {
  it("never pins on the first evaluation after load", () => {
    const r = evaluateRail(five, [], [], null);
    expect([r.pinnedChanged, r.rail, r.drawer]).toEqual([false, ["a", "b", "c", "d"], ["e"]]);
  });

  it("pins a sixth server with the four the rail showed, so the drawer keeps one", () => {
    const first = evaluateRail(five, [], [], null);
    const r = evaluateRail([...five, "f"], [], [], first.memory);
    expect([r.pinnedChanged, r.pinned, r.rail, r.drawer]).toEqual([true, ["f", "a", "b", "c", "d"], ["f", "a", "b", "c", "d"], ["e"]]);
  });

  it("puts a new server in front of an existing pinned list", () => {
    const first = evaluateRail(five, [], ["c"], null);
    const r = evaluateRail([...five, "f"], [], ["c"], first.memory);
    expect([r.pinned, r.rail]).toEqual([["f", "c"], ["f", "c"]]);
  });

  it("leaves the list alone when a server only leaves, or the new one is pinned already", () => {
    const first = evaluateRail(five, [], [], null);
    expect(evaluateRail(["a", "b", "c", "d"], [], [], first.memory).pinnedChanged).toBe(false);
    expect(evaluateRail([...five, "f"], [], ["f"], first.memory).pinned).toEqual(["f"]);
  });
});

describe("moves", () => {
  const layout = { rail: ["a", "b", "c", "d"], drawer: ["e"] };
  it.each([
    ["one gap below its own place: unchanged", "b", 2, ["a", "b", "c", "d"]],
    ["its own gap: unchanged", "b", 1, ["a", "b", "c", "d"]],
    ["to the top", "c", 0, ["c", "a", "b", "d"]],
    ["below the last counts one less", "a", 4, ["b", "c", "d", "a"]],
    ["two gaps down", "a", 3, ["b", "c", "a", "d"]],
  ])("%s", (_n, id, gap, rail) => {
    expect(moveInRail(layout, id, gap)).toEqual({ pinned: rail, stored: [...rail, "e"] });
  });

  it("pins from the drawer at the gap and unpins to the drawer", () => {
    expect(pinAt(layout, "e", 1)).toEqual(["a", "e", "b", "c", "d"]);
    expect(unpin(layout, "b")).toEqual(["a", "c", "d"]);
  });
});

describe("drop payloads from other programs", () => {
  const known = (id: string) => ["a", "b"].includes(id);
  const drop = (data: Record<string, string>) => readServerDrag((t) => data[t] ?? "", known);
  it.each([
    ["rail icon", { "application/x-corvel-server": '{"serverId":"a"}' }, { serverId: "a", fromDrawer: false }],
    ["drawer row", { "application/json": '{"fromDrawer":true,"serverId":"b"}' }, { serverId: "b", fromDrawer: true }],
    ["unknown server", { "application/x-corvel-server": '{"serverId":"zzz"}' }, null],
    ["broken JSON", { "application/x-corvel-server": "{serverId:" }, null],
    ["array", { "application/x-corvel-server": '["a"]' }, null],
    ["id of the wrong type", { "application/x-corvel-server": '{"serverId":{"toString":"a"}}' }, null],
    ["prototype keys", { "application/x-corvel-server": '{"__proto__":{"serverId":"a"}}' }, null],
    ["JSON without fromDrawer", { "application/json": '{"serverId":"a"}' }, null],
    ["plain text only", { "text/plain": "corvel-server:a" }, null],
  ])("%s", (_n, data, out) => {
    expect(drop(data)).toEqual(out);
  });

  it("survives a getter that throws", () => {
    expect(readServerDrag(() => { throw new Error("denied"); }, known)).toBeNull();
  });
});
