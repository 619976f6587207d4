// The page's single gateway connection: authenticates with the session's token, keeps the
// link alive with worker-paced heartbeats, resumes after a drop, detects dead links and
// hands every server event to the router. Reconnection is ours, not the library's, so
// every new connection gets a higher generation and the handlers and timers of older
// ones go inert.
import type { Socket } from "socket.io-client";
import { GATEWAY_URL } from "../config";
import { createLogger } from "../logger";
import { Backoff } from "./backoff";
import { gatewayHooks } from "./gatewayHooks";
import { normaliseAvatars } from "./normaliseAvatars";
import { gatewaySession } from "./sessionAdapter";
import { loadTransport, transport } from "./transport";

const log = createLogger("Socket");

export const HEARTBEAT_INTERVAL = 30000;
export const HEARTBEAT_ACK_TIMEOUT = 15000;
export const CONNECTION_COOLDOWN = 2000;
export const STABLE_CONNECTION_MS = 30000;
export const SESSION_READY_TIMEOUT = 20000;
export const SESSION_READY_MAX_ATTEMPTS = 3;
const EMIT_ACK_TIMEOUT = 10000;
const SERVER_RECONNECT_DELAY = 2000;
const VISIBLE_BEAT_AFTER = 5000;

// Events the connection answers itself; they never reach the router.
const OWN_EVENTS = new Set(["authenticated", "resumed", "heartbeatAck", "ping", "RECONNECT_REQUIRED"]);

// Listeners take whatever the event carries.
type Callback = (...args: any[]) => void;
type RouteCallback = (event: string, payload: unknown) => void;
type AuthAnswer = { success?: unknown; message?: unknown; sessionId?: unknown } | null | undefined;
type Opened = "opened" | "connected" | "cooldown" | "no-user";

/** The connection's state as its watchers (the browser tests' hooks) read it. */
export type SocketSnapshot = {
  connected: boolean;
  userId: string | null;
  generation: number;
  reconnectAttempts: number;
  sessionId: string | null;
  lastSeq: number;
  pendingReconnect: boolean;
  lastBeatAt: number;
  activeServerId: string | null;
};

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

let instance: SocketService | null = null;

export class SocketService {
  socket: Socket | null = null;
  isConnected = false;
  userId: string | null = null;
  heartbeatWorker: Worker | null = null;
  heartbeatTimer: ReturnType<typeof setInterval> | null = null;
  heartbeatAckTimeout: ReturnType<typeof setTimeout> | null = null;
  reconnectTimeout: ReturnType<typeof setTimeout> | null = null;
  _lastBeatAt = 0;
  _currentActiveServerId: string | null = null;
  _sessionId: string | null = null;
  _lastGlobalSeq = 0;
  suppressIntents = 0;
  listeners = new Map<string, Set<Callback>>();
  _routeCallback: RouteCallback | null = null;
  _hasAuthenticated = false;
  _authRefreshTried = false;
  _generation = 0;
  private _transportWait = 0;
  connectionAttemptTime = 0;
  reconnectAttempts = 0;
  _stableTimer: ReturnType<typeof setTimeout> | null = null;
  _sessionReadyTimer: ReturnType<typeof setTimeout> | null = null;
  _sessionReadyAttempts = 0;
  private backoff = new Backoff();
  // Set by the first successful authentication of the page; unlike _hasAuthenticated it
  // survives a rejected attempt, so a reconnect that needed a token refresh still counts.
  private authenticatedBefore = false;
  private stopVisibleBeat: (() => void) | null = null;

  constructor() {
    if (instance) return instance;
    instance = this;
  }

  get connected(): boolean {
    return !!this.socket?.connected && this.isConnected;
  }

  connect(userId?: string | null): boolean {
    const r = this.open(userId);
    return r === "opened" || r === "connected";
  }

  disconnect(): void {
    this._transportWait += 1;
    // The cool-down keeps one session from opening twice; after a sign-out the next account
    // must not wait for it (nothing would retry its connection).
    this.connectionAttemptTime = 0;
    this.userId = null;
    this._sessionId = null;
    this._lastGlobalSeq = 0;
    this._currentActiveServerId = null;
    this.reconnectAttempts = 0;
    this._sessionReadyAttempts = 0;
    this.stopSessionReadyWatchdog();
    this.backoff.reset();
    this.cleanup();
  }

  on(event: string, callback: Callback): () => void {
    if (typeof callback !== "function") {
      log.error(`Invalid callback for event: ${event}`);
      return () => {};
    }
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    if (!set.has(callback)) {
      set.add(callback);
      this.socket?.on(event, callback);
    }
    return () => this.off(event, callback);
  }

  off(event: string, callback: Callback): void {
    this.listeners.get(event)?.delete(callback);
    this.socket?.off(event, callback);
  }

  offAll(event: string): void {
    for (const cb of this.listeners.get(event) ?? []) this.socket?.off(event, cb);
    this.listeners.delete(event);
  }

  emit(event: string, payload?: unknown): boolean {
    const socket = this.socket;
    if (!socket || !this.connected) {
      log.warn(`Cannot emit ${event}: Not connected`);
      return false;
    }
    socket.emit(event, this.withJwt(payload));
    return true;
  }

  emitAsync<T = unknown>(event: string, payload?: unknown): Promise<T> {
    const socket = this.socket;
    if (!socket || !this.connected) return Promise.reject(new Error("Not connected"));
    return new Promise<T>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("Socket emit timeout")), EMIT_ACK_TIMEOUT);
      socket.emit(event, this.withJwt(payload), (ack: unknown) => {
        clearTimeout(timer);
        if (isObject(ack) && ack.error) reject(new Error(String(ack.error)));
        else resolve(ack as T);
      });
    });
  }

  /** Remembered for the heartbeats and the reconnect, and sent at once while connected (without `jwt`). */
  setActiveServer(serverId: string | null): void {
    this._currentActiveServerId = serverId;
    if (this.connected) this.socket?.emit("setActiveServer", { serverId });
  }

  refresh(): boolean {
    if (!this.userId) {
      log.warn("Cannot refresh: No user ID");
      return false;
    }
    if (this.connected) this.sendHeartbeat();
    else this.reconnect();
    return true;
  }

  setRouter(callback: RouteCallback | null): void {
    this._routeCallback = callback;
  }

  snapshot(): SocketSnapshot {
    return {
      connected: this.connected,
      userId: this.userId,
      generation: this._generation,
      reconnectAttempts: this.reconnectAttempts,
      sessionId: this._sessionId,
      lastSeq: this._lastGlobalSeq,
      pendingReconnect: this.reconnectTimeout !== null,
      lastBeatAt: this._lastBeatAt,
      activeServerId: this._currentActiveServerId,
    };
  }

  // --- connection ---------------------------------------------------------------------

  private open(userId?: string | null): Opened {
    if (!userId) {
      log.error("Cannot connect: No user ID provided");
      return "no-user";
    }
    if (this.connected) return "connected";
    const io = transport();
    if (!io) {
      this.openWhenLoaded(userId);
      return "opened";
    }
    const now = Date.now();
    if (now - this.connectionAttemptTime < CONNECTION_COOLDOWN) return "cooldown";
    this.connectionAttemptTime = now;
    this.userId = userId;
    this.cleanup();
    const generation = ++this._generation;
    log.log(`Connecting to ${GATEWAY_URL}`);
    const socket = io(GATEWAY_URL, {
      path: "/socket.io",
      transports: ["websocket", "polling"],
      // Without it the client gives up after the WebSocket fails instead of polling.
      tryAllTransports: true,
      timeout: 20000,
      autoConnect: true,
      reconnection: false,
      forceNew: true,
      // Read on every (re)connection; the token travels in the handshake packet, never the URL.
      auth: (cb) => cb({ jwt: gatewaySession.token() ?? "" }),
    });
    this.socket = socket;
    this.attach(socket, generation);
    return "opened";
  }

  private openWhenLoaded(userId: string): void {
    this.userId = userId;
    const wanted = ++this._transportWait;
    // A sign-out or another user's connection while loading cancels this one.
    const still = () => wanted === this._transportWait && this.userId === userId;
    loadTransport().then(
      () => still() && void this.open(userId),
      (e: unknown) => {
        log.error("Could not load the connection library:", e);
        if (still()) this.scheduleReconnect(this.backoff.next(), true);
      },
    );
  }

  private isCurrent(socket: Socket, generation: number): boolean {
    return generation === this._generation && this.socket === socket;
  }

  private attach(socket: Socket, generation: number): void {
    const current = () => this.isCurrent(socket, generation);
    socket.on("connect", () => current() && this.onTransportConnect(socket));
    socket.on("disconnect", (reason: string) => current() && this.onTransportDisconnect(reason));
    socket.on("connect_error", (err: Error) => current() && this.onConnectError(err));
    socket.io.on("error", (err: Error) => current() && log.warn("Transport error:", err?.message ?? err));
    socket.on("authenticated", (answer: AuthAnswer) => current() && this.onAuthenticated(socket, generation, answer));
    socket.on("resumed", (data: unknown) => current() && this.onResumed(data));
    socket.on("heartbeatAck", () => current() && this.clearAckTimer());
    socket.on("ping", (...args: unknown[]) => current() && this.onServerPing(socket, args));
    socket.on("RECONNECT_REQUIRED", (data: unknown) => current() && this.onReconnectRequired(data));
    socket.onAny((event: string, ...args: unknown[]) => current() && this.route(event, args[0]));
  }

  private attachListeners(socket: Socket): void {
    for (const [event, set] of this.listeners) {
      for (const cb of set) {
        socket.off(event, cb);
        socket.on(event, cb);
      }
    }
  }

  private onTransportConnect(socket: Socket): void {
    this.isConnected = true;
    this.clearReconnectTimer();
    // The back-off is reset by a successful authentication, not here: a server that
    // accepts the transport but rejects the token must still see growing delays.
    this._authRefreshTried = false;
    if (this.userId) socket.emit("authenticate", { jwt: gatewaySession.token() ?? "", suppressIntents: this.suppressIntents });
    this.attachListeners(socket);
  }

  private onTransportDisconnect(reason: string): void {
    log.warn(`Disconnected: ${reason}`);
    this.isConnected = false;
    this.stopHeartbeat();
    this.stopSessionReadyWatchdog();
    this._sessionReadyAttempts = 0;
    if (this.userId) this.scheduleReconnect(this.backoff.next(), false);
  }

  private onConnectError(err: Error): void {
    log.error(`Connection error: ${err?.message ?? String(err)}`);
    this.isConnected = false;
    if (this.userId) this.scheduleReconnect(this.backoff.next(), true);
  }

  private onAuthenticated(socket: Socket, generation: number, answer: AuthAnswer): void {
    if (!isObject(answer) || !answer.success) {
      this.onAuthRejected(socket, generation, answer);
      return;
    }
    this._authRefreshTried = false;
    const reconnected = this.authenticatedBefore;
    this._hasAuthenticated = true;
    this.authenticatedBefore = true;
    this.backoff.reset();
    this.armStableTimer(socket, generation);
    this.startHeartbeat(socket, generation);
    this.armSessionReadyWatchdog(socket, generation);
    void Promise.resolve()
      .then(() => gatewayHooks.rereadOwnPresence())
      .catch(() => {});

    const previousId = this._sessionId;
    const previousSeq = this._lastGlobalSeq;
    if (typeof answer.sessionId === "string" && answer.sessionId) {
      if (answer.sessionId !== this._sessionId) this._lastGlobalSeq = 0;
      this._sessionId = answer.sessionId;
    }
    if (previousId && previousSeq > 0) {
      this.emit("resume", { sessionId: previousId, lastSeq: previousSeq });
      log.log(`Sent session resume: sessionId=${previousId}, lastSeq=${previousSeq}`);
    }
    if (reconnected) this._routeCallback?.("SOCKET_RECONNECTED", {});
  }

  private onAuthRejected(socket: Socket, generation: number, answer: AuthAnswer): void {
    this._hasAuthenticated = false;
    this.stopHeartbeat();
    this.stopSessionReadyWatchdog();
    this._sessionReadyAttempts = 0;
    const message = isObject(answer) && typeof answer.message === "string" && answer.message ? answer.message : "no reason given";
    log.warn(`Socket authentication rejected: ${message}`);
    if (this._authRefreshTried) {
      log.error("Socket authentication failed after a token refresh — session is not recoverable");
      this.dropUnauthenticated();
      return;
    }
    this._authRefreshTried = true;
    void gatewaySession
      .refresh()
      .catch(() => null)
      .then((token) => {
        if (!this.isCurrent(socket, generation) || !this.connected) return;
        if (token) {
          log.log("Token refreshed, re-authenticating socket");
          socket.emit("authenticate", { jwt: token, suppressIntents: this.suppressIntents });
        } else {
          log.warn("Token refresh failed — socket stays unauthenticated");
          this.dropUnauthenticated();
        }
      });
  }

  // A connection never stays open without a heartbeat: an unauthenticated one is closed
  // and tried again after the back-off's next delay.
  private dropUnauthenticated(): void {
    this.cleanup();
    if (this.userId) this.scheduleReconnect(this.backoff.next(), true);
  }

  private onResumed(data: unknown): void {
    if (!isObject(data)) return;
    if (typeof data.sessionId === "string" && data.sessionId && data.sessionId !== this._sessionId) {
      this._sessionId = data.sessionId;
      this._lastGlobalSeq = 0;
    }
    if (data.fullSync === true) {
      log.warn("Full sync required — session expired, re-fetching active channel");
      this._routeCallback?.("SESSION_FULL_SYNC", {});
    }
  }

  private onServerPing(socket: Socket, args: unknown[]): void {
    const last = args[args.length - 1];
    const ack = typeof last === "function" ? (last as (answer: unknown) => void) : null;
    const timestamp = Date.now();
    ack?.({ pong: true, userId: this.userId, timestamp });
    if (this.socket === socket) this.emit("pong", { userId: this.userId, timestamp });
    this.sendHeartbeat();
  }

  private onReconnectRequired(data: unknown): void {
    const d = isObject(data) ? data : {};
    const delay = typeof d.delay === "number" && d.delay > 0 ? d.delay : SERVER_RECONNECT_DELAY;
    const reason = typeof d.reason === "string" && d.reason ? d.reason : "unknown";
    log.warn(`Server requested reconnect (${reason}), reconnecting in ${delay}ms`);
    this.clearReconnectTimer();
    // Replaces the connection even when the server leaves it open.
    this.reconnectTimeout = setTimeout(() => {
      this.reconnectTimeout = null;
      this.cleanup();
      this.reconnect();
    }, delay);
  }

  private route(event: string, payload: unknown): void {
    if (OWN_EVENTS.has(event)) return;
    if (event === "SESSION_READY") {
      this.stopSessionReadyWatchdog();
      this._sessionReadyAttempts = 0;
    }
    normaliseAvatars(event, payload);
    if (isObject(payload)) {
      const seq = payload._seq;
      if (typeof seq === "number" && Number.isInteger(seq) && seq > this._lastGlobalSeq) this._lastGlobalSeq = seq;
    }
    this._routeCallback?.(event, payload);
  }

  // --- reconnection -------------------------------------------------------------------

  /** `replace` false keeps a reconnection that is already pending (a server-requested delay). */
  private scheduleReconnect(delay: number, replace: boolean): void {
    if (this.reconnectTimeout && !replace) return;
    this.clearReconnectTimer();
    this.reconnectTimeout = setTimeout(() => {
      this.reconnectTimeout = null;
      this.reconnect();
    }, delay);
  }

  private reconnect(): void {
    this.clearReconnectTimer();
    if (!this.userId) {
      log.warn("Cannot reconnect: No user ID");
      return;
    }
    log.log("Attempting reconnect");
    const r = this.open(this.userId);
    if (r === "cooldown") {
      this.reconnectTimeout = setTimeout(() => {
        this.reconnectTimeout = null;
        this.reconnect();
      }, CONNECTION_COOLDOWN);
    } else if (r === "opened") {
      this.reconnectAttempts += 1;
    }
  }

  private clearReconnectTimer(): void {
    if (this.reconnectTimeout) clearTimeout(this.reconnectTimeout);
    this.reconnectTimeout = null;
  }

  private armStableTimer(socket: Socket, generation: number): void {
    if (this._stableTimer) clearTimeout(this._stableTimer);
    this._stableTimer = setTimeout(() => {
      this._stableTimer = null;
      if (this.isCurrent(socket, generation) && this.connected) this.reconnectAttempts = 0;
    }, STABLE_CONNECTION_MS);
  }

  private cleanup(): void {
    this.stopHeartbeat();
    this.clearReconnectTimer();
    if (this._stableTimer) clearTimeout(this._stableTimer);
    this._stableTimer = null;
    this.stopSessionReadyWatchdog();
    const socket = this.socket;
    if (socket) {
      socket.offAny();
      socket.removeAllListeners();
      socket.io.removeAllListeners("error");
      // Also while still connecting, so an abandoned attempt can never become a second connection.
      socket.disconnect();
    }
    this.socket = null;
    this.isConnected = false;
  }

  // --- readiness watchdog -------------------------------------------------------------

  private armSessionReadyWatchdog(socket: Socket, generation: number): void {
    this.stopSessionReadyWatchdog();
    this._sessionReadyTimer = setTimeout(() => {
      this._sessionReadyTimer = null;
      if (!this.isCurrent(socket, generation) || !this.connected) return;
      this._sessionReadyAttempts += 1;
      if (this._sessionReadyAttempts > SESSION_READY_MAX_ATTEMPTS) {
        log.error("SESSION_READY never arrived — app data could not be hydrated");
        this._routeCallback?.("SESSION_READY_FAILED", { reason: "timeout" });
        return;
      }
      log.warn(`SESSION_READY not received, re-requesting (attempt ${this._sessionReadyAttempts})`);
      socket.emit("request_session_ready");
      this.armSessionReadyWatchdog(socket, generation);
    }, SESSION_READY_TIMEOUT);
  }

  private stopSessionReadyWatchdog(): void {
    if (this._sessionReadyTimer) clearTimeout(this._sessionReadyTimer);
    this._sessionReadyTimer = null;
  }

  // --- heartbeat ----------------------------------------------------------------------

  private startHeartbeat(socket: Socket, generation: number): void {
    this.stopHeartbeat();
    const beat = () => this.isCurrent(socket, generation) && this.sendHeartbeat();
    const fallback = () => {
      this.heartbeatWorker?.terminate();
      this.heartbeatWorker = null;
      if (this.heartbeatTimer) clearInterval(this.heartbeatTimer);
      this.heartbeatTimer = setInterval(beat, HEARTBEAT_INTERVAL);
      beat();
    };
    try {
      const worker = new Worker(new URL("./heartbeatWorker.ts", import.meta.url), { type: "module" });
      worker.onmessage = (e: MessageEvent<{ type?: string }>) => e.data?.type === "beat" && beat();
      worker.onerror = () => {
        if (this.heartbeatWorker !== worker) return;
        log.warn("Heartbeat worker error, falling back to main-thread interval");
        fallback();
      };
      worker.postMessage({ type: "start", intervalMs: HEARTBEAT_INTERVAL });
      this.heartbeatWorker = worker;
    } catch {
      log.warn("Heartbeat worker unavailable, using main-thread interval");
      fallback();
    }
    const onVisible = () => {
      if (document.visibilityState === "visible" && Date.now() - this._lastBeatAt > VISIBLE_BEAT_AFTER) beat();
    };
    document.addEventListener("visibilitychange", onVisible);
    this.stopVisibleBeat = () => document.removeEventListener("visibilitychange", onVisible);
  }

  private stopHeartbeat(): void {
    if (this.heartbeatWorker) {
      this.heartbeatWorker.postMessage({ type: "stop" });
      this.heartbeatWorker.terminate();
    }
    this.heartbeatWorker = null;
    if (this.heartbeatTimer) clearInterval(this.heartbeatTimer);
    this.heartbeatTimer = null;
    this.stopVisibleBeat?.();
    this.stopVisibleBeat = null;
    // No heartbeat running, so no acknowledgement is owed.
    this.clearAckTimer();
  }

  private sendHeartbeat(): void {
    const socket = this.socket;
    if (!socket || !this.connected) return;
    const generation = this._generation;
    this._lastBeatAt = Date.now();
    this.emit("heartbeat", { userId: this.userId, activeServerId: this._currentActiveServerId ?? null });
    this.clearAckTimer();
    this.heartbeatAckTimeout = setTimeout(() => {
      this.heartbeatAckTimeout = null;
      if (!this.isCurrent(socket, generation)) return;
      log.warn("Heartbeat ACK timeout — ghost connection detected, reconnecting");
      this.cleanup();
      this.reconnect();
    }, HEARTBEAT_ACK_TIMEOUT);
  }

  private clearAckTimer(): void {
    if (this.heartbeatAckTimeout) clearTimeout(this.heartbeatAckTimeout);
    this.heartbeatAckTimeout = null;
  }

  private withJwt(payload: unknown): Record<string, unknown> {
    const jwt = gatewaySession.token() ?? "";
    return isObject(payload) ? { ...payload, jwt } : { jwt, data: payload };
  }
}

export const socketService = new SocketService();
