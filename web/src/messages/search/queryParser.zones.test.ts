// The day filters in zones either side of UTC. Node reads TZ again whenever it changes,
// so each case sets it before any date is made and the file puts it back afterwards.
import { afterAll, describe, expect, it } from "vitest";
import { parseSearchQuery } from "./queryParser";

const saved = process.env.TZ;
afterAll(() => {
  if (saved === undefined) delete process.env.TZ;
  else process.env.TZ = saved;
});

describe("day filters by time zone", () => {
  it.each([
    // West of UTC: midnight UTC would still be April 30 here.
    ["America/Los_Angeles", "on:2024-05-01", "2024-05-01T07:00:00.000Z", "2024-05-02T07:00:00.000Z"],
    ["Asia/Tokyo", "on:2024-05-01", "2024-04-30T15:00:00.000Z", "2024-05-01T15:00:00.000Z"],
    ["Asia/Tokyo", "during:2024-05-01", "2024-04-30T15:00:00.000Z", "2024-05-01T15:00:00.000Z"],
    // The day the clocks go forward is 23 hours long.
    ["America/Los_Angeles", "on:2024-03-10", "2024-03-10T08:00:00.000Z", "2024-03-11T07:00:00.000Z"],
  ])("%s: %s", (zone, input, after, before) => {
    process.env.TZ = zone;
    expect(parseSearchQuery(input).params).toEqual({ q: "*", after, before });
  });

  it.each([
    ["America/Los_Angeles", new Date("2024-05-01T20:00:00.000Z"), "2024-05-01T07:00:00.000Z", "2024-05-02T07:00:00.000Z"],
    // 20:00 UTC is already the next morning in Tokyo.
    ["Asia/Tokyo", new Date("2024-05-01T20:00:00.000Z"), "2024-05-01T15:00:00.000Z", "2024-05-02T15:00:00.000Z"],
  ])("%s: on:today is the local day", (zone, now, after, before) => {
    process.env.TZ = zone;
    expect(parseSearchQuery("on:today", now).params).toEqual({ q: "*", after, before });
  });

  it.each(["America/Los_Angeles", "Asia/Tokyo"])("%s: before: keeps midnight UTC", (zone) => {
    process.env.TZ = zone;
    expect(parseSearchQuery("before:2024-05-01").params.before).toBe("2024-05-01T00:00:00.000Z");
  });
});
