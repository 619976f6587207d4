// The games service: its catalogue, and direct sessions (a game invite's "Join" or the
// direct-message page's "Play a game" starts one with the peer).
import { randomBytes } from "node:crypto";
import { bearerUser, unauthorized } from "./auth.mjs";

function state(ctx) {
  ctx.model.games ??= { sessions: [], failNext: false, catalogDown: false };
  return ctx.model.games;
}

// One game only for one, one for up to four.
export const CATALOG = [
  { id: "g_sudoku", name: "Sudoku Sprint", shortDescription: "Race the clock alone", iconUrl: "", minPlayers: 1, maxPlayers: 1 },
  { id: "g_quads", name: "Quad Clash", shortDescription: "Four corners, one winner", iconUrl: "", minPlayers: 1, maxPlayers: 4 },
];

export function register(ctx) {
  ctx.app.get("/games/catalog", ({ req }) => {
    if (!bearerUser(ctx, req)) return unauthorized;
    if (state(ctx).catalogDown) return { status: 503, body: { success: false, message: "The games service is unavailable" } };
    return { success: true, games: CATALOG };
  });
  ctx.app.post("/games/sessions", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const st = state(ctx);
    if (st.failNext) {
      st.failNext = false;
      return { status: 503, body: { success: false, message: "The games service is unavailable" } };
    }
    const gameId = typeof body?.gameId === "string" ? body.gameId : "";
    const peer = ctx.world.users.find((u) => u.id === body?.dmChannelId);
    if (!gameId) return { status: 400, body: { success: false, message: "gameId is required" } };
    if (!peer || peer.id === user.id) return { status: 404, body: { success: false, message: "Recipient not found." } };
    const session = {
      id: `gs_${randomBytes(6).toString("hex")}`, gameId, dmChannelId: peer.id, solo: body?.solo === true,
      players: [user.id, peer.id], createdAt: new Date().toISOString(),
    };
    st.sessions.push({ ...session, by: user.id });
    return { success: true, session };
  });
}

export function control(ctx) {
  return {
    "GET /games/sessions": () => state(ctx).sessions,
    // The next session request fails, as an outage would.
    // { down }: the catalogue answers with an outage while down.
    "POST /games/catalog": (body) => {
      state(ctx).catalogDown = !!body?.down;
      return { success: true };
    },
    "POST /games/fail-next": () => {
      state(ctx).failNext = true;
      return { success: true };
    },
  };
}
