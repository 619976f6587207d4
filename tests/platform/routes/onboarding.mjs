// The welcome flow's suggestions and auto-join, the tour's closing, and the birth year:
// a year under 13 disables the account and ends all of its sessions.
import { bearerUser } from "./auth.mjs";

const unauthorized = { status: 401, body: { success: false, error: "UNAUTHORIZED", message: "Authentication required" } };
const MIN_AGE = 13;

function state(ctx) {
  ctx.model.onboarding ??= { autoJoins: [], completed: [], birthYears: {}, disabled: [] };
  return ctx.model.onboarding;
}

function sessionOf(req) {
  const m = /^Bearer [^.]+\.([^.]+)\./.exec(req.headers.authorization ?? "");
  try {
    return m ? JSON.parse(Buffer.from(m[1], "base64url").toString("utf8")).sid ?? null : null;
  } catch {
    return null;
  }
}

// The account status the auth area answers with (shared by every account on this platform).
function accountStatus(ctx) {
  return ctx.model.auth?.config?.status ?? null;
}

export function register(ctx) {
  const { app } = ctx;

  app.get("/api/onboarding/servers", ({ req, query }) => {
    const me = bearerUser(ctx, req);
    if (!me) return unauthorized;
    const lang = (query.get("lang") ?? "en").toLowerCase();
    const wanted = (query.get("interests") ?? "").split(",").filter(Boolean);
    // Servers in the chosen language first, then the rest.
    const open = ctx.world.servers
      .filter((s) => s.type === "public")
      .sort((a, b) => Number((b.language ?? lang) === lang) - Number((a.language ?? lang) === lang));
    const interests = [...new Set(open.flatMap((s) => s.interests ?? []))];
    const servers = open
      .filter((s) => wanted.length === 0 || wanted.some((i) => (s.interests ?? []).includes(i)))
      .map((s) => ({
        serverId: s.id,
        name: s.name,
        icon: s.icon || null,
        memberCount: s.members.length,
        blurb: s.blurb ?? null,
        description: s.description ?? null,
        isMember: s.members.some((m) => m.userId === me.id),
      }));
    return { success: true, servers, interests };
  });

  app.post("/api/onboarding/auto-join", ({ req, body }) => {
    const me = bearerUser(ctx, req);
    if (!me) return unauthorized;
    state(ctx).autoJoins.push({ userId: me.id, lang: body?.lang ?? null });
    return { success: true, joined: [] };
  });

  app.post("/api/auth/complete-onboarding", ({ req }) => {
    const me = bearerUser(ctx, req);
    if (!me) return unauthorized;
    state(ctx).completed.push(me.id);
    const status = accountStatus(ctx);
    if (status) status.featureTourPending = false;
    return { success: true };
  });

  app.put("/api/users/@me/birth-year", async ({ req, body }) => {
    const me = bearerUser(ctx, req);
    if (!me) return unauthorized;
    const year = body?.birthYear;
    const now = new Date().getFullYear();
    if (!Number.isInteger(year) || year < 1900 || year > now) {
      return { status: 400, body: { success: false, error: "INVALID_BIRTH_YEAR", message: "Please enter the year you were born." } };
    }
    const st = state(ctx);
    st.birthYears[me.id] = year;
    if (now - year >= MIN_AGE) {
      const status = accountStatus(ctx);
      if (status) status.needsBirthYear = false;
      return { success: true };
    }
    me.disabled = true;
    st.disabled.push(me.id);
    for (const s of Object.values(ctx.model.auth?.sessions ?? {})) if (s.userId === me.id) s.revoked = true;
    const caller = sessionOf(req);
    for (const socket of await ctx.io.fetchSockets()) {
      const session = socket.data.session;
      if (session?.userId === me.id && session.authSessionId !== caller) socket.emit("FORCE_LOGOUT", { reason: "account_underage" });
    }
    return { status: 403, body: { success: false, error: "ACCOUNT_UNDERAGE", type: "account_underage", message: "Corvel is for people aged 13 and over." } };
  });
}

export function control(ctx) {
  return { "GET /onboarding": () => state(ctx) };
}
