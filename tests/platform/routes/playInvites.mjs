// Play invites, match recaps and the squad board: the send route's `playInvite` and
// `gameRecap` fields become message cards, an invite's join toggle updates its card, call
// members' squad states are relayed within their call, and the seeded game has its art.
import { bearerUser, unauthorized } from "./auth.mjs";
import { channelContext } from "./servers.mjs";
import { can } from "./serverRules.mjs";
import { storedMessage } from "./messages.mjs";
import { deliverToUser } from "../gateway/realtime.mjs";
import { makePng } from "../fixtures/mediaFiles.mjs";
import { rawAnswer } from "../raw.mjs";
import { GAME } from "./integrations.mjs";

const text = (v, max = 64) => (typeof v === "string" ? v.slice(0, max) : "");
const num = (v) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const bad = (message) => ({ status: 400, body: { success: false, message } });
const userOf = (ctx, id) => ctx.world.users.find((u) => u.id === id) ?? null;

const gameName = (appId, steamAppId) => (appId === GAME.appId || steamAppId === GAME.steamAppId ? GAME.name : "");

const RECAP_TEXTS = ["map", "mapLabel", "mode", "modeLabel", "result"];
const RECAP_NUMBERS = ["myScore", "theirScore", "kills", "assists", "deaths", "mvps", "headshotPct", "rounds", "durationSec"];

/** The card of a send request's game field, null when it has none, or { error }. */
export function gameEmbed(user, body) {
  const at = new Date().toISOString();
  if (body.playInvite !== undefined) {
    const p = body.playInvite;
    if (!p || typeof p !== "object" || !text(p.appId)) return { error: bad("playInvite needs an appId.") };
    const known = p.appId === GAME.appId;
    return {
      type: "play_invite",
      gameName: gameName(p.appId, p.steamAppId),
      inviterId: user.id,
      inviterName: user.displayName || user.username,
      joined: [],
      appId: text(p.appId),
      steamAppId: text(p.steamAppId, 16),
      coverHash: text(p.coverHash),
      iconHash: known ? GAME.iconHash : "",
      timestamp: at,
    };
  }
  if (body.gameRecap !== undefined) {
    const r = body.gameRecap;
    if (!r || typeof r !== "object" || !text(r.appId)) return { error: bad("gameRecap needs an appId.") };
    const recap = Object.fromEntries([...RECAP_TEXTS.map((k) => [k, text(r[k])]), ...RECAP_NUMBERS.map((k) => [k, num(r[k])])]);
    return {
      type: "game_recap",
      recap,
      gameName: gameName(r.appId, r.steamAppId),
      inviterId: user.id,
      inviterName: user.displayName || user.username,
      appId: text(r.appId),
      steamAppId: text(r.steamAppId, 16),
      iconHash: r.appId === GAME.appId ? GAME.iconHash : "",
      timestamp: at,
    };
  }
  return null;
}

function calls(ctx) {
  // user id → call id
  ctx.model.gameCalls ??= { members: {}, updates: [] };
  return ctx.model.gameCalls;
}

const callMates = (ctx, userId) => {
  const c = calls(ctx);
  const callId = c.members[userId];
  return callId ? Object.keys(c.members).filter((u) => u !== userId && c.members[u] === callId) : [];
};

const ART = {
  hero: [960, 320, [20, 30, 60], [200, 90, 40]],
  logo: [320, 80, [250, 250, 250], [200, 200, 200]],
  header: [460, 215, [40, 60, 30], [220, 200, 80]],
  cover: [128, 128, [90, 20, 40], [240, 160, 60]],
  icon: [64, 64, [10, 120, 160], [240, 240, 240]],
};
const png = (kind) => rawAnswer("image/png", makePng(...ART[kind]), 200, { "Cache-Control": "max-age=60" });
const noArt = () => ({ status: 404, body: { success: false, message: "No art" } });

export function register(ctx) {
  const { app } = ctx;
  ctx.gameEmbed = gameEmbed;

  app.post("/api/play-invites/:id/join", ({ req, params }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const found = storedMessage(ctx, params.id);
    const m = found?.m;
    const mayRead = (mm) => {
      if (mm.isDirect) return [mm.senderId, mm.receiverId].includes(user.id);
      const c = channelContext(ctx, mm.channelId);
      return !!c && c.server.members.some((x) => x.userId === user.id) && can(c.server, user.id, "VIEW_CHANNELS", c.channel.id);
    };
    if (!m || !mayRead(m)) return { status: 404, body: { success: false, message: "Message not found" } };
    const embed = (m.embeds ?? []).find((e) => e?.type === "play_invite");
    if (!embed) return { status: 404, body: { success: false, message: "That message is no invite." } };
    if (embed.inviterId === user.id) return bad("You can't join your own invite.");
    const joined = Array.isArray(embed.joined) ? embed.joined : [];
    const i = joined.findIndex((j) => j.id === user.id);
    embed.joined = i >= 0 ? joined.filter((j) => j.id !== user.id) : [...joined, { id: user.id, name: user.displayName || user.username, avatarUrl: user.avatarUrl || null }];
    const update = { messageId: m.id, embeds: m.embeds, ...(m.isDirect ? { isDirect: true, senderId: m.senderId, receiverId: m.receiverId } : { channelId: m.channelId, serverId: m.serverId }) };
    const people = m.isDirect
      ? [m.senderId, m.receiverId]
      : (() => {
          const c = channelContext(ctx, m.channelId);
          return c.server.members.map((x) => x.userId).filter((u) => can(c.server, u, "VIEW_CHANNELS", c.channel.id));
        })();
    for (const u of people) deliverToUser(ctx, u, "MESSAGE_EMBEDS_UPDATE", update);
    return { success: true, joined: i < 0, embed };
  });

  // Steam art by Steam app id, the cover and the icon by app id and hash: the seeded game only.
  app.get("/api/game-art/steam/:steamAppId/:kind", ({ params }) =>
    params.steamAppId === GAME.steamAppId && ["hero", "logo", "header"].includes(params.kind) ? png(params.kind) : noArt(),
  );
  app.get("/api/game-art/discord/:appId/:hash", ({ params }) => (params.appId === GAME.appId && params.hash === GAME.coverHash ? png("cover") : noArt()));
  app.get("/api/game-icon/:appId/:hash", ({ params }) => (params.appId === GAME.appId && params.hash === GAME.iconHash ? png("icon") : noArt()));

  ctx.io.on("connection", (socket) => {
    const who = () => {
      const id = socket.data.session?.userId;
      return id ? userOf(ctx, id) : null;
    };
    socket.on("gameStateUpdate", (payload) => {
      const user = who();
      const c = calls(ctx);
      const gameId = text(payload?.gameId);
      const state = payload?.state;
      if (!user || !c.members[user.id] || !gameId || !state || typeof state !== "object" || JSON.stringify(state).length > 4096) return;
      c.updates.push({ userId: user.id, gameId, state, at: Date.now() });
      for (const u of callMates(ctx, user.id)) deliverToUser(ctx, u, "GAME_STATE_UPDATE", { userId: user.id, callId: c.members[user.id], gameId, state });
    });
    socket.on("gameStateClear", () => {
      const user = who();
      const c = calls(ctx);
      if (!user || !c.members[user.id]) return;
      c.updates.push({ userId: user.id, cleared: true, at: Date.now() });
      for (const u of callMates(ctx, user.id)) deliverToUser(ctx, u, "GAME_STATE_UPDATE", { userId: user.id, callId: c.members[user.id] });
    });
  });
}

export function control(ctx) {
  return {
    // { callId, userIds }: puts the users into the call; { userIds } without callId takes them out.
    "POST /games/call": (body) => {
      const c = calls(ctx);
      for (const u of body?.userIds ?? []) {
        // The call left behind drops the member's row.
        for (const mate of callMates(ctx, u)) deliverToUser(ctx, mate, "GAME_STATE_UPDATE", { userId: u, callId: c.members[u] });
        if (body?.callId) c.members[u] = String(body.callId);
        else delete c.members[u];
      }
      return { success: true, members: c.members };
    },
    // What the gateway heard: squad updates and clears, in order.
    "GET /games/state-updates": () => calls(ctx).updates,
  };
}
