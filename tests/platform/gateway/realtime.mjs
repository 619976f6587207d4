// The gateway's session protocol: `authenticate` answered by `authenticated`, then
// `SESSION_READY`; heartbeat acknowledgements; `_seq` on every event of a gateway session
// and `resume` that replays what a dropped session missed. Control hooks withhold the
// ready event or the acknowledgements, reject authentications, inject events and tune
// engine.io's ping and transports.
import { randomBytes } from "node:crypto";
import { bearerUser } from "../routes/auth.mjs";
import { sessionBundles } from "../routes/servers.mjs";
import { notesOf } from "../routes/members.mjs";

const DEFAULTS = {
  withholdReady: false,
  withholdHeartbeatAck: false,
  // Number of authentications (or handshakes) still to reject.
  rejectAuth: 0,
  rejectHandshake: 0,
  // Answers for events sent with an acknowledgement: event → answer, "withhold" for none.
  acks: {},
  // "replay": resume replays what the dropped session missed; "silent": resume is answered
  // without a replay and without asking for a full sync, as a gateway that lost the buffer;
  // "expired": no replay, and the answer asks for a full sync.
  resume: "replay",
};
const BUFFER = 1000;

function state(ctx) {
  ctx.model.gateway ??= { config: structuredClone(DEFAULTS), sessions: new Map(), connections: [] };
  return ctx.model.gateway;
}

function claimsOf(token) {
  try {
    return JSON.parse(Buffer.from(String(token).split(".")[1], "base64url").toString("utf8"));
  } catch {
    return {};
  }
}

// Stamps the session's next sequence number; delivers when the session has a socket,
// otherwise keeps the event for a later resume.
function deliver(session, event, payload) {
  session.seq += 1;
  const stamped = payload && typeof payload === "object" && !Array.isArray(payload) ? { ...payload, _seq: session.seq } : { data: payload, _seq: session.seq };
  session.buffer.push({ event, payload: stamped });
  if (session.buffer.length > BUFFER) session.buffer.shift();
  session.socket?.emit(event, stamped);
}

/**
 * To every gateway session of the user that still collects: live ones at once, dropped
 * ones keep it for their resume. `only` picks some of the user's sessions.
 */
export function deliverToUser(ctx, userId, event, payload, only = null) {
  for (const s of state(ctx).sessions.values()) if (s.userId === userId && (s.socket || !s.frozen) && (!only || only(s))) deliver(s, event, payload);
}

/** Whether the user has a live gateway connection. */
export function isOnline(ctx, userId) {
  for (const s of state(ctx).sessions.values()) if (s.userId === userId && s.socket) return true;
  return false;
}

const readyPayload = (ctx, userId) => ({
  ...sessionBundles(ctx, userId),
  user_notes: notesOf(ctx, userId),
  ...(ctx.notificationBundle ? { user_notification_prefs: ctx.notificationBundle(userId) } : {}),
  userId,
});

export function register(ctx) {
  const { io } = ctx;

  io.use((socket, next) => {
    const { config } = state(ctx);
    if (config.rejectHandshake > 0) {
      config.rejectHandshake -= 1;
      return next(new Error("Handshake rejected"));
    }
    next();
  });

  io.on("connection", (socket) => {
    const gw = () => state(ctx);
    gw().connections.push({ id: socket.id, at: Date.now(), transport: socket.conn.transport.name });

    socket.on("authenticate", (payload) => {
      const { config, sessions } = gw();
      const user = bearerUser(ctx, { headers: { authorization: `Bearer ${payload?.jwt ?? ""}` } });
      if (config.rejectAuth > 0 || !user) {
        if (config.rejectAuth > 0) config.rejectAuth -= 1;
        socket.emit("authenticated", { success: false, message: user ? "Authentication rejected" : "Invalid token" });
        return;
      }
      if (socket.data.session) socket.data.session.socket = null;
      // Sessions this user dropped stop collecting: what came before is theirs to resume.
      for (const s of sessions.values()) if (s.userId === user.id && !s.socket) s.frozen = true;
      const session = { id: `gw_${randomBytes(6).toString("hex")}`, userId: user.id, authSessionId: claimsOf(payload.jwt).sid ?? null, seq: 0, buffer: [], socket, frozen: false };
      sessions.set(session.id, session);
      socket.data.session = session;
      socket.join(user.id);
      socket.emit("authenticated", { success: true, sessionId: session.id, userId: user.id });
      if (!config.withholdReady) deliver(session, "SESSION_READY", readyPayload(ctx, user.id));
    });

    socket.on("request_session_ready", () => {
      const session = socket.data.session;
      if (session && !gw().config.withholdReady) deliver(session, "SESSION_READY", readyPayload(ctx, session.userId));
    });

    socket.on("resume", (payload) => {
      const session = socket.data.session;
      if (!session) return;
      const old = gw().sessions.get(payload?.sessionId);
      const lastSeq = Number(payload?.lastSeq ?? 0);
      if (gw().config.resume !== "replay") {
        if (old && old !== session && old.userId === session.userId) gw().sessions.delete(old.id);
        socket.emit("resumed", { sessionId: session.id, fullSync: gw().config.resume === "expired" });
        return;
      }
      const reachable = old && old.userId === session.userId && old !== session && (old.buffer[0]?.payload._seq ?? old.seq + 1) <= lastSeq + 1;
      if (reachable) {
        for (const e of old.buffer) if (e.payload._seq > lastSeq) deliver(session, e.event, { ...e.payload, _seq: undefined });
        gw().sessions.delete(old.id);
      }
      socket.emit("resumed", { sessionId: session.id, fullSync: !reachable });
    });

    socket.on("heartbeat", () => {
      if (!gw().config.withholdHeartbeatAck) socket.emit("heartbeatAck", { timestamp: Date.now() });
    });

    socket.onAny((event, ...args) => {
      const ack = args[args.length - 1];
      const answer = gw().config.acks[event];
      if (typeof ack === "function" && answer !== undefined && answer !== "withhold") ack(answer);
    });

    socket.on("disconnect", () => {
      const session = socket.data.session;
      if (session?.socket === socket) session.socket = null;
    });
  });
}

export function control(ctx) {
  return {
    // To every gateway session of `to` (a user id), or of everyone: live sessions get it
    // at once, dropped ones keep it for their resume. `count` sends it that many times,
    // each copy numbered in `i`.
    "POST /gateway/inject": (body) => {
      let n = 0;
      const count = Number.isInteger(body.count) && body.count > 0 ? body.count : 0;
      for (const s of state(ctx).sessions.values()) {
        if ((body.to && s.userId !== body.to) || (!s.socket && s.frozen)) continue;
        if (count) for (let i = 0; i < count; i++) deliver(s, body.event, { ...body.payload, i });
        else deliver(s, body.event, body.payload ?? {});
        n += 1;
      }
      return { ok: true, sessions: n };
    },
    // Sends a server `ping` to every authenticated socket and returns their answers.
    "POST /gateway/ping": async (body) => {
      const live = [...state(ctx).sessions.values()].filter((s) => s.socket);
      const answers = await Promise.all(live.map((s) => s.socket.timeout(5000).emitWithAck("ping", body ?? {}).catch((e) => ({ error: String(e) }))));
      return answers;
    },
    // The gateway's behaviour in one call: { withholdReady, withholdAck, rejectAuth, resume,
    // pingIntervalMs, pingTimeoutMs }; fields left out keep their value.
    "POST /gateway/mode": (body) => {
      const { config } = state(ctx);
      if (typeof body?.withholdReady === "boolean") config.withholdReady = body.withholdReady;
      if (typeof body?.withholdAck === "boolean") config.withholdHeartbeatAck = body.withholdAck;
      if (Number.isInteger(body?.rejectAuth) && body.rejectAuth >= 0) config.rejectAuth = body.rejectAuth;
      if (["replay", "silent", "expired"].includes(body?.resume)) config.resume = body.resume;
      if (Number.isFinite(body?.pingIntervalMs)) ctx.io.engine.opts.pingInterval = body.pingIntervalMs;
      if (Number.isFinite(body?.pingTimeoutMs)) ctx.io.engine.opts.pingTimeout = body.pingTimeoutMs;
      return { ok: true };
    },
    "POST /gateway/engine": (body) => {
      // Leaving "websocket" out makes the server refuse WebSocket handshakes, as a blocking network would.
      if (Array.isArray(body?.transports)) ctx.io.engine.opts.transports = body.transports;
      return { ok: true };
    },
    "GET /gateway/sessions": () =>
      [...state(ctx).sessions.values()].map((s) => ({ id: s.id, userId: s.userId, authSessionId: s.authSessionId, seq: s.seq, live: !!s.socket, frozen: s.frozen })),
    "GET /gateway/connections": () => state(ctx).connections,
    "GET /gateway/sockets": async () => (await ctx.io.fetchSockets()).map((s) => ({ id: s.id, session: s.data.session?.id ?? null })),
  };
}
