// Sign-in, token rotation, account status and user lookup. Access tokens are JWTs signed
// with the seed's `tokenKey`, with a lifetime set per test; refresh tokens are used once each.
import { createHmac, randomBytes } from "node:crypto";

const USERS = [
  { id: "u_alice", email: "alice@example.com", username: "alice", password: "correct-horse-9", avatarUrl: "/avatars/alice.png" },
  { id: "u_bob", email: "bob@example.com", username: "bob", password: "battery-staple-7", avatarUrl: "" },
];
const DEFAULTS = {
  accessTtlSec: 900,
  // What a refresh token that was already used answers: "race" or "invalid".
  reuse: "race",
  // null, "requires2FA", "EMAIL_NOT_VERIFIED" or "ACCOUNT_PENDING_DELETION".
  loginMode: null,
  status: { emailVerified: true, featureTourPending: false, needsBirthYear: false },
  statusGate: null,
  banned: [],
};

const b64url = (v) => Buffer.from(typeof v === "string" ? v : JSON.stringify(v)).toString("base64url");

function state(ctx) {
  ctx.model.auth ??= { config: structuredClone(DEFAULTS), users: structuredClone(USERS), refresh: {}, sessions: {}, serial: 0 };
  return ctx.model.auth;
}

function tokenKey(ctx) {
  const key = ctx.model.tokenKey;
  if (typeof key !== "string" || !key) throw new Error("the seed has no tokenKey");
  return key;
}

function sign(ctx, payload) {
  const head = `${b64url({ alg: "HS256", typ: "JWT" })}.${b64url(payload)}`;
  return `${head}.${createHmac("sha256", tokenKey(ctx)).update(head).digest("base64url")}`;
}

function verify(ctx, token) {
  const [h, p, s] = String(token).split(".");
  if (!s || createHmac("sha256", tokenKey(ctx)).update(`${h}.${p}`).digest("base64url") !== s) return null;
  const claims = JSON.parse(Buffer.from(p, "base64url").toString("utf8"));
  return claims.exp * 1000 > Date.now() ? claims : null;
}

function issue(ctx, user, sessionId, aal = "aal1") {
  const st = state(ctx);
  st.serial += 1;
  const now = Math.floor(Date.now() / 1000);
  const accessToken = sign(ctx, { uid: user.id, sub: user.id, email: user.email, username: user.username, sid: sessionId, aal, iat: now, exp: now + st.config.accessTtlSec, n: st.serial });
  const refreshToken = `rt_${randomBytes(12).toString("hex")}`;
  st.refresh[refreshToken] = { userId: user.id, sessionId, used: false };
  return { success: true, accessToken, refreshToken, sessionId, profile: { avatarUrl: user.avatarUrl } };
}

function newSession(ctx, user, aal) {
  const st = state(ctx);
  const sessionId = `s_${randomBytes(6).toString("hex")}`;
  st.sessions[sessionId] = { userId: user.id, revoked: false };
  return issue(ctx, user, sessionId, aal);
}

/** The signed-in user of a request, or null. */
export function bearerUser(ctx, req) {
  const m = /^Bearer (.+)$/.exec(req.headers.authorization ?? "");
  const claims = m && verify(ctx, m[1]);
  if (!claims || state(ctx).sessions[claims.sid]?.revoked) return null;
  return state(ctx).users.find((u) => u.id === claims.uid) ?? null;
}

const unauthorized = { status: 401, body: { success: false, error: "UNAUTHORIZED", message: "Authentication required" } };

export function register(ctx) {
  const { app } = ctx;
  tokenKey(ctx);

  app.post("/api/auth/login", ({ body }) => {
    const st = state(ctx);
    const user = st.users.find((u) => u.email === body?.email && u.password === body?.password);
    if (!user) return { status: 401, body: { success: false, error: "INVALID_CREDENTIALS", message: "Invalid email or password" } };
    const mode = st.config.loginMode;
    if (mode === "EMAIL_NOT_VERIFIED") return { status: 403, body: { success: false, error: mode, message: "Verify your email first." } };
    if (mode === "ACCOUNT_PENDING_DELETION") {
      return { status: 403, body: { success: false, error: mode, restoreToken: `restore_${user.id}`, hardDeleteAt: "2027-01-01T00:00:00.000Z" } };
    }
    if (mode === "requires2FA") {
      if (!body.totpCode) return { success: false, requires2FA: true, userId: user.id };
      if (body.totpCode !== "123456") return { status: 401, body: { success: false, error: "INVALID_TOTP", message: "Invalid two-factor code" } };
      return newSession(ctx, user, "aal2");
    }
    return newSession(ctx, user);
  });

  app.post("/api/auth/refresh", ({ body }) => {
    const st = state(ctx);
    const entry = st.refresh[body?.refreshToken];
    if (!entry) return { status: 401, body: { success: false, error: "INVALID_REFRESH_TOKEN", message: "Unknown refresh token" } };
    if (st.sessions[entry.sessionId]?.revoked) return { status: 401, body: { success: false, error: "SESSION_REVOKED", message: "Session revoked" } };
    if (entry.used) {
      return st.config.reuse === "invalid"
        ? { status: 401, body: { success: false, error: "INVALID_REFRESH_TOKEN", message: "Refresh token already used" } }
        : { status: 409, body: { success: false, error: "REFRESH_TOKEN_RACE", message: "Refresh token rotated by another request" } };
    }
    entry.used = true;
    return issue(ctx, st.users.find((u) => u.id === entry.userId), entry.sessionId);
  });

  app.post("/api/auth/logout", ({ req, body }) => {
    if (!bearerUser(ctx, req)) return unauthorized;
    const s = state(ctx).sessions[body?.sessionId];
    if (s) s.revoked = true;
    return { success: true };
  });

  app.post("/api/auth/register", ({ body }) => {
    const st = state(ctx);
    if (st.users.some((u) => u.email === body?.email)) return { status: 409, body: { success: false, error: "EMAIL_TAKEN", message: "Email already registered" } };
    const user = { id: `u_${body.username}`, email: body.email, username: body.username, password: body.password, avatarUrl: "" };
    st.users.push(user);
    return { ...newSession(ctx, user), emailVerified: false };
  });

  app.post("/api/users/me/restore", ({ body }) => {
    const user = state(ctx).users.find((u) => `restore_${u.id}` === body?.restoreToken);
    if (!user) return { status: 400, body: { success: false, error: "INVALID_RESTORE_TOKEN", message: "Invalid restore token" } };
    return newSession(ctx, user);
  });

  app.post("/api/users/me/delete", ({ req, body }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    if (body?.currentPassword !== user.password) return { status: 403, body: { success: false, error: "INVALID_PASSWORD", message: "Wrong password" } };
    for (const s of Object.values(state(ctx).sessions)) if (s.userId === user.id) s.revoked = true;
    return { success: true, hardDeleteAt: "2027-01-01T00:00:00.000Z", graceDays: 14 };
  });

  app.get("/api/auth/status", ({ req }) => {
    if (!bearerUser(ctx, req)) return unauthorized;
    const { status, statusGate } = state(ctx).config;
    if (statusGate) return { status: 403, body: { success: false, error: "FORBIDDEN", ...statusGate } };
    return status;
  });

  app.get("/get_profile", ({ req, query }) => {
    if (!bearerUser(ctx, req)) return unauthorized;
    const user = state(ctx).users.find((u) => u.id === query.get("userId"));
    if (!user) return { status: 404, body: { success: false, error: "USER_NOT_FOUND", message: "No such user" } };
    return { success: true, user: { id: user.id, username: user.username, avatarUrl: user.avatarUrl, bio: `bio of ${user.username}` } };
  });

  app.get("/check_username", ({ query }) => {
    const name = query.get("username") ?? "";
    const user = state(ctx).users.find((u) => u.username.toLowerCase() === name.toLowerCase());
    return { success: true, exists: !!user, username: user?.username };
  });

  app.post("/api/users/ban-status", ({ req, body }) => {
    if (!bearerUser(ctx, req)) return unauthorized;
    const ids = Array.isArray(body?.userIds) ? body.userIds : [];
    return { success: true, banned: ids.filter((id) => state(ctx).config.banned.includes(id)) };
  });
}

export function control(ctx) {
  return {
    "POST /auth/config": (body) => {
      Object.assign(state(ctx).config, body);
      return { ok: true };
    },
    // Revokes one session (or all): its refreshes then answer SESSION_REVOKED.
    "POST /auth/revoke": (body) => {
      for (const [id, s] of Object.entries(state(ctx).sessions)) if (!body?.sessionId || body.sessionId === id) s.revoked = true;
      return { ok: true };
    },
    "GET /auth/sessions": () => state(ctx).sessions,
  };
}
