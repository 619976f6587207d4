import { afterEach, describe, expect, it } from "vitest";
import { layoutHooks, setLayoutHooks } from "./layoutHooks";
import { pickerEntries, pickerLeft } from "./NewTabPicker";

const defaults = { ...layoutHooks };
afterEach(() => setLayoutHooks(defaults));

describe("new tab picker", () => {
  it.each([
    [100, 1280, 100],
    [1100, 1280, 952],
    [2, 1280, 8],
    [100, 300, 8],
  ])("a button at %i in a %i px window puts the picker at %i", (left, width, at) => {
    expect(pickerLeft(left, width)).toBe(at);
  });

  it("servers by name; friends first, then other conversation partners once each; missing names read Unknown", () => {
    setLayoutHooks({
      getServers: () => [
        { id: "s1", name: "Demo HQ" },
        { id: "s2", name: "Bob's Den" },
        { id: "s3" },
      ],
      getFriends: () => [
        { id: "u1", displayName: "Bob", username: "bob" },
        { id: "u2", username: "cara" },
        { id: "u3" },
      ],
      getConversations: () => [
        { userId: "u1", user: { id: "u1", displayName: "Bob" } },
        { userId: "u4", user: { id: "u4", username: "dan" } },
        { userId: "u5" },
      ],
    });
    const names = (q: string) => {
      const r = pickerEntries(q, "Unknown");
      return [r.servers.map((e) => e.label), r.people.map((e) => `${e.label}:${e.target.id}`)];
    };
    expect(names("")).toEqual([
      ["Demo HQ", "Bob's Den", ""],
      ["Bob:u1", "cara:u2", "Unknown:u3", "dan:u4", "Unknown:u5"],
    ]);
    expect(names("BO")).toEqual([["Bob's Den"], ["Bob:u1"]]);
    expect(names("unk")).toEqual([[], ["Unknown:u3", "Unknown:u5"]]);
    expect(names("zz")).toEqual([[], []]);
  });
});
