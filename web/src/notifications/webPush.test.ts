import { describe, expect, it } from "vitest";
import { pushClickRoute, urlBase64ToBytes } from "./webPush";

describe("the push service key", () => {
  it.each([
    ["AQID", [1, 2, 3]],
    ["AQI", [1, 2]],
    ["AQ", [1]],
    ["-_8", [251, 255]],
    ["", []],
  ])("%j", (text, bytes) => {
    expect([...urlBase64ToBytes(text)]).toEqual(bytes);
  });
});

describe("where a service-worker click leads", () => {
  it.each([
    [{ serverId: "s1", channelId: "c_1-x" }, "/servers/s1/channels/c_1-x"],
    [{ channelId: "u_eve" }, "/dm/u_eve"],
    [{ serverId: "../admin", channelId: "u_eve" }, "/dm/u_eve"],
    [{ serverId: "s1", channelId: "c1/../../x" }, null],
    [{ channelId: "a".repeat(65) }, null],
    [{}, null],
    [null, null],
  ])("%j", (data, route) => {
    expect(pushClickRoute(data)).toBe(route);
  });
});
