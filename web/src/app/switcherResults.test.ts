import { describe, expect, it } from "vitest";
import { localResults, mergeResults, remoteResults, resultRoute } from "./switcherResults";

const src = {
  servers: ["Alpha", "Gentle Giants", "Gamma", "Delta", "Epsilon", "Zeta"].map((name, i) => ({ id: `s${i}`, name })),
  channelMap: new Map([
    ["s2", [{ id: "c1", name: "general" }, { id: "c2", name: "memes" }]],
    ["s1", [{ id: "c3", name: "General-Chat" }]],
  ]),
  friends: [
    { id: "u1", username: "genny", displayName: "Jen" },
    { id: "u2", username: "bob", displayName: "Genevieve" },
    { id: "u3", username: "carl", displayName: null },
  ],
};

describe("local results", () => {
  it("shows the first five servers for an empty query", () => {
    expect(localResults("  ", src).map((r) => r.id)).toEqual(["s0", "s1", "s2", "s3", "s4"]);
  });

  it("matches servers, then channels in map order with their server, then friends", () => {
    const r = localResults(" GEN ", src);
    expect(r.map((x) => [x.type, x.id])).toEqual([
      ["server", "s1"],
      ["channel", "c1"],
      ["channel", "c3"],
      ["user", "u1"],
      ["user", "u2"],
    ]);
    expect(r[1].serverName).toBe("Gamma");
    expect(r[3]).toMatchObject({ name: "Jen", subtitle: "@genny", userId: "u1" });
    expect(localResults("carl", src)[0].name).toBe("carl");
  });
});

describe("remote results and merging", () => {
  it("reads the search answer", () => {
    const r = remoteResults({
      results: [{ id: "c9", channelName: "gen-talk", serverId: "s7", serverName: "Far" }, { id: "u9", type: "user", username: "gene" }, { nope: 1 }],
    });
    expect(r).toEqual([
      { id: "c9", type: "channel", name: "gen-talk", subtitle: "Far", serverName: "Far", serverId: "s7", avatarUrl: undefined },
      { id: "u9", type: "user", name: "gene", subtitle: undefined, serverName: undefined, serverId: undefined, avatarUrl: undefined },
    ]);
    expect(remoteResults(null)).toEqual([]);
  });

  it("adds remote results not already listed, grouped servers, channels, people", () => {
    const local = localResults("gen", src);
    const merged = mergeResults(local, [
      { id: "u2", type: "user", name: "dup" },
      { id: "s9", type: "server", name: "Genesis" },
      { id: "c9", type: "channel", name: "gen-talk", serverId: "s9" },
    ]);
    expect(merged.map((r) => r.id)).toEqual(["s1", "s9", "c1", "c3", "c9", "u1", "u2"]);
    expect(merged.find((r) => r.id === "u2")?.name).toBe("Genevieve");
  });

  it("opens each kind at its route", () => {
    expect(resultRoute({ id: "s/1", type: "server", name: "" })).toBe("/servers/s%2F1");
    expect(resultRoute({ id: "c1", type: "channel", name: "", serverId: "s1" })).toBe("/servers/s1/channels/c1");
    expect(resultRoute({ id: "c1", type: "channel", name: "" })).toBeNull();
    expect(resultRoute({ id: "u1", type: "user", name: "" })).toBe("/dm/u1");
  });
});
