import { beforeEach, describe, expect, it, vi } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import { ROUTING_TABLE, routedEvents } from "./routingTable";

// Pairs of modules that share an event, in the order their processors must run.
const ORDER_PAIRS: Array<[string, string, string]> = [
  ["THREAD_POST_UPDATE", "messages", "threads"],
  ["THREAD_POST_DELETE", "messages", "threads"],
  ["SESSION_READY", "ready", "members"],
  ["SOCKET_RECONNECTED", "lounge", "reconnect"],
  ["PRESENCE_UPDATE", "presence", "members"],
];

describe("routing table", () => {
  it("names all 118 server events, each module once, and none the connection handles itself", () => {
    expect(routedEvents()).toHaveLength(118);
    const owners = ROUTING_TABLE.map((r) => r.owner);
    expect(new Set(owners).size).toBe(owners.length);
    for (const own of ["authenticated", "resumed", "heartbeatAck", "ping", "RECONNECT_REQUIRED"]) {
      expect(routedEvents()).not.toContain(own);
    }
    for (const r of ROUTING_TABLE) {
      expect(new Set(r.events).size).toBe(r.events.length);
      for (const event of Object.keys(r.processors)) expect(r.events).toContain(event);
    }
  });

  it.each(ORDER_PAIRS)("%s goes to %s, then %s", (event, first, second) => {
    const holders = ROUTING_TABLE.filter((r) => r.events.includes(event)).map((r) => r.owner);
    expect(holders).toEqual([first, second]);
  });
});

describe("realtime start", () => {
  beforeEach(() => vi.resetModules());

  it("registers the table's processors once, binds the router, and a second run only updates the context", async () => {
    const { initRealtime } = await import("./realtime");
    const { eventRouter } = await import("./eventRouter");
    const { socketService } = await import("./socketService");
    const { setGatewayHooks } = await import("./gatewayHooks");
    const readAck = vi.fn();
    const callUser = vi.fn();
    setGatewayHooks({ startReadAckService: readAck, setCallStateUser: callUser });
    const register = vi.spyOn(eventRouter, "register");
    const qc = new QueryClient();
    initRealtime("u1", qc);
    expect(register.mock.calls.map((c) => c[0])).toEqual(["SESSION_REVOKED", "SOCKET_RECONNECTED", "FORCE_LOGOUT"]);
    expect(eventRouter.getContext()).toEqual({ userId: "u1", queryClient: qc });
    expect(socketService._routeCallback).not.toBeNull();
    expect([readAck.mock.calls.length, callUser.mock.calls]).toEqual([1, [["u1"]]]);
    initRealtime("u2", qc);
    expect(register).toHaveBeenCalledTimes(3);
    expect(eventRouter.getContext().userId).toBe("u2");
    expect(readAck).toHaveBeenCalledTimes(1);
  });

  it("follows the signed-in user into the context and the call state", async () => {
    const { initRealtime } = await import("./realtime");
    const { eventRouter } = await import("./eventRouter");
    const { setGatewayHooks } = await import("./gatewayHooks");
    const { authState } = await import("../session/authState");
    const callUser = vi.fn();
    setGatewayHooks({ setCallStateUser: callUser });
    initRealtime(null, new QueryClient());
    authState.setState({ isAuthenticated: true, user: { id: "u7" } as never });
    expect(eventRouter.getContext().userId).toBe("u7");
    authState.setState({ isAuthenticated: false, user: null });
    expect(eventRouter.getContext().userId).toBe("");
    expect(callUser.mock.calls).toEqual([[null], ["u7"], [null]]);
  });
});
