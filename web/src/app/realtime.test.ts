import { beforeEach, describe, expect, it, vi } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import type { OwnerProcessors } from "../core/gateway/routingTable";
import { AREA_PROCESSORS, registerProcessors } from "./realtime";

describe("processor registration", () => {
  it("follows the table's order, not the order the areas are listed in", () => {
    const named = (name: string) => Object.assign(() => {}, { label: name });
    const threads: OwnerProcessors = { threads: { THREAD_POST_UPDATE: named("threads") } };
    const messages: OwnerProcessors = { messages: { THREAD_POST_UPDATE: named("messages"), MESSAGE_CREATE: named("create") } };
    const order: string[] = [];
    registerProcessors({ register: (event, p) => void order.push(`${event} ${(p as { label?: string }).label}`) }, [threads, messages]);
    expect(order).toEqual(["MESSAGE_CREATE create", "THREAD_POST_UPDATE messages", "THREAD_POST_UPDATE threads"]);
  });

  it("no two areas fill the same owner's event, which would run it twice", () => {
    const filled = AREA_PROCESSORS.flatMap((source) =>
      Object.entries(source).flatMap(([owner, processors]) => Object.keys(processors ?? {}).map((event) => `${owner} ${event}`)),
    );
    expect(new Set(filled).size).toBe(filled.length);
  });
});

// Each test loads every area afresh, which takes seconds on a busy machine.
describe("realtime start", { timeout: 30_000 }, () => {
  beforeEach(() => vi.resetModules());

  it("registers the table's processors once, binds the router, and a second run only updates the context", async () => {
    const { initRealtime } = await import("./realtime");
    const { eventRouter } = await import("../core/gateway/eventRouter");
    const { socketService } = await import("../core/gateway/socketService");
    const { setGatewayHooks } = await import("../core/gateway/gatewayHooks");
    const readAck = vi.fn();
    const callUser = vi.fn();
    setGatewayHooks({ startReadAckService: readAck, setCallStateUser: callUser });
    const register = vi.spyOn(eventRouter, "register");
    const qc = new QueryClient();
    initRealtime("u1", qc);
    const { ROUTING_TABLE } = await import("../core/gateway/routingTable");
    const filled = new Set(["messages", "channels", "servers", "permissions", "ready", "presence", "unread", "typing", "users", "members", "reconnect", "forceLogout", "friends", "notifications", "updates"]);
    const expected = ROUTING_TABLE.filter((r) => filled.has(r.owner)).flatMap((r) => r.events);
    expect(register.mock.calls.map((c) => c[0])).toEqual(expected);
    expect(expected).toHaveLength(74);
    expect(eventRouter.getContext()).toEqual({ userId: "u1", queryClient: qc });
    expect(socketService._routeCallback).not.toBeNull();
    expect([readAck.mock.calls.length, callUser.mock.calls]).toEqual([1, [["u1"]]]);
    initRealtime("u2", qc);
    expect(register).toHaveBeenCalledTimes(74);
    expect(eventRouter.getContext().userId).toBe("u2");
    expect(readAck).toHaveBeenCalledTimes(1);
  });

  it("follows the signed-in user into the context and the call state", async () => {
    const { initRealtime } = await import("./realtime");
    const { eventRouter } = await import("../core/gateway/eventRouter");
    const { setGatewayHooks } = await import("../core/gateway/gatewayHooks");
    const { authState } = await import("../core/session/authState");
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
