// Sign-in, two-factor, registration, mail tokens, token rotation, account status and user
// lookup over the seeded world's accounts. Access tokens are JWTs signed with the seed's
// `tokenKey`, with a lifetime set per test; refresh tokens are used once each.
import { createHmac, randomBytes } from "node:crypto";
import { checkTotp } from "../totp.mjs";

const DEFAULTS = {
  accessTtlSec: 900,
  // What a refresh token that was already used answers: "race" or "invalid".
  reuse: "race",
  // null, "requires2FA", "EMAIL_NOT_VERIFIED" or "ACCOUNT_PENDING_DELETION": every account
  // answers so. Accounts with a TOTP secret ask for their code without it.
  loginMode: null,
  status: { emailVerified: true, featureTourPending: false, needsBirthYear: false },
  statusGate: null,
  banned: [],
  // Wrong passwords in a row before an address is locked out.
  lockAfter: 5,
  // false: a new account gets no session and must verify its address first.
  registerSignsIn: true,
  signInCountry: "",
  resetTtlSec: 1800,
  verifyTtlSec: 86400,
};
const CAPTCHA_OFF = { enabled: false, siteKey: "", enforcement: "off" };
// Addresses the e-mail check refuses.
const DISPOSABLE = ["mailinator.test", "throwaway.test"];

const b64url = (v) => Buffer.from(typeof v === "string" ? v : JSON.stringify(v)).toString("base64url");
const normCode = (c) => String(c ?? "").trim().toUpperCase().replace(/-/g, "");

/** The area's state: the world's accounts (copied, so a reset brings them back) and sessions. */
export function state(ctx) {
  ctx.model.auth ??= {
    config: structuredClone(DEFAULTS),
    captcha: { ...CAPTCHA_OFF },
    users: structuredClone(ctx.world.users).map((u) => ({ emailVerified: true, ...u, backupCodes: (u.backupCodes ?? []).map(normCode) })),
    refresh: {},
    sessions: {},
    serial: 0,
    failures: {},
    tokens: {},
    mail: [],
  };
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

// A sign-in records where it came from; the platform has no address lookup, so the country
// is the `signInCountry` setting.
function newSession(ctx, user, aal, req) {
  const st = state(ctx);
  const sessionId = `s_${randomBytes(6).toString("hex")}`;
  const at = new Date().toISOString();
  st.sessions[sessionId] = {
    userId: user.id, revoked: false, userAgent: req?.headers["user-agent"] ?? "", ipAddress: req?.socket.remoteAddress ?? "",
    country: st.config.signInCountry, createdAt: at, lastActiveAt: at,
  };
  return issue(ctx, user, sessionId, aal);
}

/** The signed-in user of a request, or null. */
export function bearerUser(ctx, req) {
  const m = /^Bearer (.+)$/.exec(req.headers.authorization ?? "");
  const claims = m && verify(ctx, m[1]);
  if (!claims || state(ctx).sessions[claims.sid]?.revoked) return null;
  return state(ctx).users.find((u) => u.id === claims.uid) ?? null;
}

export const unauthorized = { status: 401, body: { success: false, error: "UNAUTHORIZED", message: "Authentication required" } };
const fail = (status, error, message) => ({ status, body: { success: false, error, message } });
const byEmail = (ctx, email) => state(ctx).users.find((u) => u.email.toLowerCase() === String(email ?? "").trim().toLowerCase());

/** The account's review gate, for the routes an account under review may not use. */
export function reviewGate(user) {
  return user?.underReview ? { status: 403, body: { success: false, error: "FORBIDDEN", type: "pending_verification", message: "Your account is under review" } } : null;
}

// One-use mail tokens; each mail is kept in the outbox and printed for whoever runs the platform.
function sendMail(ctx, user, kind) {
  const st = state(ctx);
  const token = `${kind}_${randomBytes(16).toString("hex")}`;
  const ttl = kind === "reset" ? st.config.resetTtlSec : st.config.verifyTtlSec;
  st.tokens[token] = { kind, userId: user.id, expiresAt: Date.now() + ttl * 1000, used: false };
  const path = kind === "reset" ? "/reset-password" : "/verify-email";
  const mail = { to: user.email, kind, token, link: `${path}?token=${token}`, at: Date.now() };
  st.mail.push(mail);
  console.log(`[mail] ${kind} for ${user.email}: ${mail.link}`);
}

function takeToken(ctx, token, kind) {
  const entry = state(ctx).tokens[token];
  if (typeof token !== "string" || !entry || entry.kind !== kind || entry.used) return { error: "INVALID_TOKEN" };
  if (entry.expiresAt <= Date.now()) return { error: "TOKEN_EXPIRED" };
  entry.used = true;
  return { userId: entry.userId };
}

/** Whether `code` is the account's current authenticator code or one of its backup codes (used up). */
export function secondFactor(st, user, code) {
  if (user.totpSecret && checkTotp(user.totpSecret, String(code))) return true;
  const i = user.backupCodes.indexOf(normCode(code));
  if (i < 0 || !/^[0-9A-F]{16}$/.test(normCode(code))) return false;
  user.backupCodes.splice(i, 1);
  return true;
}

function captchaProblem(st, token) {
  const c = st.captcha;
  if (!c.enabled) return null;
  const required = String(c.enforcement ?? "").trim().toLowerCase() === "required";
  if (!token) return required ? fail(400, "CAPTCHA_REQUIRED", "Please complete the captcha") : null;
  return token === `solved.${c.siteKey}` ? null : fail(400, "CAPTCHA_INVALID", "Captcha check failed");
}

function emailVerdict(ctx, email) {
  const text = String(email ?? "").trim();
  const domain = text.slice(text.lastIndexOf("@") + 1).toLowerCase();
  if (DISPOSABLE.includes(domain)) return { valid: false, message: "Disposable email addresses are not allowed" };
  if (byEmail(ctx, text)) return { valid: false, message: "This email is already registered" };
  return { valid: true };
}

export function register(ctx) {
  const { app } = ctx;
  tokenKey(ctx);

  app.post("/api/auth/login", ({ req, body }) => {
    const st = state(ctx);
    const email = String(body?.email ?? "").trim().toLowerCase();
    if ((st.failures[email] ?? 0) >= st.config.lockAfter) {
      return fail(429, "ACCOUNT_LOCKED", "Too many failed sign-ins. Try again later.");
    }
    const user = byEmail(ctx, email);
    if (!user || user.password !== body?.password) {
      st.failures[email] = (st.failures[email] ?? 0) + 1;
      return fail(401, "INVALID_CREDENTIALS", "Invalid email or password");
    }
    delete st.failures[email];
    const mode = st.config.loginMode;
    if (mode === "EMAIL_NOT_VERIFIED" || (user.mustVerify && !user.emailVerified)) {
      return fail(403, "EMAIL_NOT_VERIFIED", "Verify your email first.");
    }
    if (mode === "ACCOUNT_PENDING_DELETION" || user.pendingDeletion) {
      return { status: 403, body: { success: false, error: "ACCOUNT_PENDING_DELETION", restoreToken: `restore_${user.id}`, hardDeleteAt: "2027-01-01T00:00:00.000Z" } };
    }
    if (mode === "requires2FA" || user.totpSecret) {
      if (!body.totpCode) return { success: false, requires2FA: true, userId: user.id };
      if (!secondFactor(st, user, body.totpCode)) return fail(401, "INVALID_TOTP", "Invalid two-factor code");
      return newSession(ctx, user, "aal2", req);
    }
    return newSession(ctx, user, undefined, req);
  });

  app.post("/api/auth/refresh", ({ body }) => {
    const st = state(ctx);
    const entry = st.refresh[body?.refreshToken];
    if (!entry) return fail(401, "INVALID_REFRESH_TOKEN", "Unknown refresh token");
    if (st.sessions[entry.sessionId]?.revoked) return fail(401, "SESSION_REVOKED", "Session revoked");
    if (entry.used) {
      return st.config.reuse === "invalid"
        ? fail(401, "INVALID_REFRESH_TOKEN", "Refresh token already used")
        : fail(409, "REFRESH_TOKEN_RACE", "Refresh token rotated by another request");
    }
    entry.used = true;
    if (st.sessions[entry.sessionId]) st.sessions[entry.sessionId].lastActiveAt = new Date().toISOString();
    return issue(ctx, st.users.find((u) => u.id === entry.userId), entry.sessionId);
  });

  app.post("/api/auth/logout", ({ req, body }) => {
    if (!bearerUser(ctx, req)) return unauthorized;
    const s = state(ctx).sessions[body?.sessionId];
    if (s) s.revoked = true;
    return { success: true };
  });

  app.get("/api/auth/captcha-config", () => state(ctx).captcha);

  app.get("/check_email", ({ query }) => ({ success: true, ...emailVerdict(ctx, query.get("email")) }));

  app.post("/api/auth/register", ({ req, body }) => {
    const st = state(ctx);
    const problem = captchaProblem(st, body?.captchaToken);
    if (problem) return problem;
    if (byEmail(ctx, body?.email)) return fail(409, "EMAIL_TAKEN", "Email already registered");
    const username = String(body?.username ?? "");
    if (st.users.some((u) => u.username.toLowerCase() === username.toLowerCase())) return fail(409, "USERNAME_TAKEN", "Username already taken");
    const user = {
      id: `u_${username}`, email: String(body.email).trim(), username, displayName: String(body.name ?? username), password: body.password,
      avatarUrl: "", birthYear: body.birthYear ?? null, emailVerified: false, mustVerify: !st.config.registerSignsIn, backupCodes: [],
    };
    st.users.push(user);
    sendMail(ctx, user, "verify");
    if (!st.config.registerSignsIn) return { success: true, message: "Account created! Check your email to verify your address, then sign in." };
    return { ...newSession(ctx, user, undefined, req), emailVerified: false };
  });

  app.post("/api/auth/resend-verification", ({ body }) => {
    const user = byEmail(ctx, body?.email);
    if (user && !user.emailVerified) sendMail(ctx, user, "verify");
    return { success: true, message: "If that address needs verifying, a new link is on its way." };
  });

  app.post("/api/auth/verify-email", ({ body }) => {
    const taken = takeToken(ctx, body?.token, "verify");
    if (taken.error === "TOKEN_EXPIRED") return fail(400, "TOKEN_EXPIRED", "This verification link has expired");
    if (taken.error) return fail(400, "INVALID_TOKEN", "This verification link is invalid or was already used");
    const user = state(ctx).users.find((u) => u.id === taken.userId);
    user.emailVerified = true;
    return { success: true, message: "Email verified" };
  });

  app.post("/api/auth/forgot-password", ({ body }) => {
    const user = byEmail(ctx, body?.email);
    if (user) sendMail(ctx, user, "reset");
    return { success: true, message: "If that address has an account, a reset link is on its way." };
  });

  app.post("/api/auth/reset-password", ({ body }) => {
    if (typeof body?.password !== "string" || body.password.length < 8) return fail(400, "WEAK_PASSWORD", "Password must be at least 8 characters");
    const taken = takeToken(ctx, body?.token, "reset");
    if (taken.error === "TOKEN_EXPIRED") return fail(400, "TOKEN_EXPIRED", "This reset link has expired");
    if (taken.error) return fail(400, "INVALID_TOKEN", "This reset link is invalid or was already used");
    const st = state(ctx);
    const user = st.users.find((u) => u.id === taken.userId);
    user.password = body.password;
    delete st.failures[user.email.toLowerCase()];
    // A new password ends every session of the account.
    for (const s of Object.values(st.sessions)) if (s.userId === user.id) s.revoked = true;
    return { success: true, message: "Password reset" };
  });

  app.post("/api/users/me/restore", ({ req, body }) => {
    const user = state(ctx).users.find((u) => `restore_${u.id}` === body?.restoreToken);
    if (!user) return fail(400, "INVALID_RESTORE_TOKEN", "Invalid restore token");
    user.pendingDeletion = false;
    return newSession(ctx, user, undefined, req);
  });

  app.get("/api/auth/status", ({ req }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const { status, statusGate } = state(ctx).config;
    if (statusGate) return { status: 403, body: { success: false, error: "FORBIDDEN", ...statusGate } };
    const gate = reviewGate(user);
    if (gate) return gate;
    return { ...status, emailVerified: status.emailVerified && user.emailVerified !== false };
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
    "POST /auth/captcha": (body) => {
      state(ctx).captcha = { ...CAPTCHA_OFF, ...body };
      return { ok: true };
    },
    // Lets an account under review in.
    "POST /auth/approve": (body) => {
      const user = state(ctx).users.find((u) => u.id === body?.userId);
      if (user) user.underReview = false;
      return { ok: !!user };
    },
    // Revokes one session (or all): its refreshes then answer SESSION_REVOKED.
    "POST /auth/revoke": (body) => {
      for (const [id, s] of Object.entries(state(ctx).sessions)) if (!body?.sessionId || body.sessionId === id) s.revoked = true;
      return { ok: true };
    },
    "GET /auth/sessions": () => state(ctx).sessions,
    // The outbox, optionally for one address.
    "GET /mail": (_b, url) => {
      const to = url.searchParams.get("to");
      return state(ctx).mail.filter((m) => !to || m.to.toLowerCase() === to.toLowerCase());
    },
  };
}
