import { describe, expect, it } from "vitest";
import { ROUTING_TABLE, routedEvents } from "./routingTable";

// Pairs of owners that share an event, in the order their processors must run.
const ORDER_PAIRS: Array<[string, string, string]> = [
  ["THREAD_POST_UPDATE", "messages", "threads"],
  ["THREAD_POST_DELETE", "messages", "threads"],
  ["SESSION_READY", "ready", "members"],
  ["SOCKET_RECONNECTED", "lounge", "reconnect"],
  ["PRESENCE_UPDATE", "presence", "members"],
];

describe("routing table", () => {
  it("names all 118 server events, each owner once, and none the connection handles itself", () => {
    expect(routedEvents()).toHaveLength(118);
    const owners = ROUTING_TABLE.map((r) => r.owner);
    expect(new Set(owners).size).toBe(owners.length);
    for (const own of ["authenticated", "resumed", "heartbeatAck", "ping", "RECONNECT_REQUIRED"]) {
      expect(routedEvents()).not.toContain(own);
    }
    for (const r of ROUTING_TABLE) expect(new Set(r.events).size).toBe(r.events.length);
  });

  it.each(ORDER_PAIRS)("%s goes to %s, then %s", (event, first, second) => {
    const holders = ROUTING_TABLE.filter((r) => (r.events as readonly string[]).includes(event)).map((r) => r.owner);
    expect(holders).toEqual([first, second]);
  });
});
