// The account's own security: password change, two-factor enrolment and recovery codes, the
// list of signed-in sessions and signing them out, and scheduling the account's deletion.
// Every route acts only on the bearer's own account.
import { randomBytes } from "node:crypto";
import { bearerUser, secondFactor, state as authState, unauthorized } from "./auth.mjs";
import { ownedServers } from "./servers.mjs";
import { deliverToUser } from "../gateway/realtime.mjs";
import { checkTotp } from "../totp.mjs";

const BASE32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
const RECOVERY_CODES = 10;

const fail = (status, error, message) => ({ status, body: { success: false, error, message } });

function base32Secret(bytes = 20) {
  let bits = 0;
  let value = 0;
  let out = "";
  for (const b of randomBytes(bytes)) {
    value = (value << 8) | b;
    bits += 8;
    while (bits >= 5) {
      out += BASE32[(value >>> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  return bits > 0 ? out + BASE32[(value << (5 - bits)) & 31] : out;
}

/** Fresh one-use codes as shown ("XXXXXXXX-XXXXXXXX") and as kept (16 hex digits). */
function newRecoveryCodes(user) {
  const shown = Array.from({ length: RECOVERY_CODES }, () => {
    const hex = randomBytes(8).toString("hex").toUpperCase();
    return `${hex.slice(0, 8)}-${hex.slice(8)}`;
  });
  user.backupCodes = shown.map((c) => c.replace("-", ""));
  return shown;
}

const wireSession = (sessionId, s) => ({
  sessionId, userAgent: s.userAgent ?? "", ipAddress: s.ipAddress ?? "", country: s.country ?? "", createdAt: s.createdAt, lastActiveAt: s.lastActiveAt,
});

export function register(ctx) {
  const { app } = ctx;
  const signedIn = (fn) => (r) => {
    const user = bearerUser(ctx, r.req);
    return user ? fn(user, r) : unauthorized;
  };
  const sessionsOf = (userId) => Object.entries(authState(ctx).sessions).filter(([, s]) => s.userId === userId && !s.revoked);
  const revoke = (user, entries) => {
    for (const [id, s] of entries) {
      s.revoked = true;
      deliverToUser(ctx, user.id, "SESSION_REVOKED", { sessionId: id, reason: "revoked" });
    }
  };

  app.post("/api/auth/change-password", signedIn((user, { body }) => {
    if (typeof body?.currentPassword !== "string" || body.currentPassword !== user.password) {
      return fail(400, "INVALID_CURRENT_PASSWORD", "Current password is incorrect");
    }
    const next = body?.newPassword;
    if (typeof next !== "string" || next.length < 8) return fail(400, "WEAK_PASSWORD", "Password must be at least 8 characters");
    user.password = next;
    return { success: true, message: "Password updated" };
  }));

  app.get("/api/auth/totp/status", signedIn((user) => ({ success: true, enabled: !!user.totpSecret, recoveryCodesRemaining: user.totpSecret ? user.backupCodes.length : 0 })));

  // Every enrolment gets a fresh secret; only a confirmed one turns two-factor sign-in on.
  app.post("/api/auth/totp/enroll", signedIn((user) => {
    if (user.totpSecret) return fail(400, "TOTP_ALREADY_ENABLED", "Two-factor authentication is already enabled");
    user.pendingTotpSecret = base32Secret();
    const label = encodeURIComponent(`Corvel:${user.email}`);
    const uri = `otpauth://totp/${label}?secret=${user.pendingTotpSecret}&issuer=Corvel&algorithm=SHA1&digits=6&period=30`;
    return { success: true, secret: user.pendingTotpSecret, uri };
  }));

  app.post("/api/auth/totp/confirm", signedIn((user, { body }) => {
    if (user.totpSecret) return fail(400, "TOTP_ALREADY_ENABLED", "Two-factor authentication is already enabled");
    if (!user.pendingTotpSecret) return fail(400, "NO_ENROLLMENT", "Start the two-factor setup first");
    if (!checkTotp(user.pendingTotpSecret, String(body?.code ?? ""))) return fail(400, "INVALID_CODE", "Invalid verification code");
    user.totpSecret = user.pendingTotpSecret;
    delete user.pendingTotpSecret;
    return { success: true, recoveryCodes: newRecoveryCodes(user) };
  }));

  app.post("/api/auth/totp/disable", signedIn((user, { body }) => {
    if (!user.totpSecret) return fail(400, "TOTP_NOT_ENABLED", "Two-factor authentication is not enabled");
    if (!secondFactor(authState(ctx), user, String(body?.code ?? ""))) return fail(400, "INVALID_CODE", "Invalid code");
    delete user.totpSecret;
    user.backupCodes = [];
    return { success: true };
  }));

  // Only the authenticator may replace the recovery codes.
  app.post("/api/auth/totp/recovery/regenerate", signedIn((user, { body }) => {
    if (!user.totpSecret) return fail(400, "TOTP_NOT_ENABLED", "Two-factor authentication is not enabled");
    if (!checkTotp(user.totpSecret, String(body?.code ?? ""))) return fail(400, "INVALID_CODE", "Invalid code");
    return { success: true, recoveryCodes: newRecoveryCodes(user) };
  }));

  app.get("/api/auth/sessions", signedIn((user) => ({ success: true, sessions: sessionsOf(user.id).map(([id, s]) => wireSession(id, s)) })));

  // Another account's session answers as a missing one.
  app.delete("/api/auth/sessions/:sessionId", signedIn((user, { params }) => {
    const mine = sessionsOf(user.id).filter(([id]) => id === params.sessionId);
    if (mine.length === 0) return fail(404, "SESSION_NOT_FOUND", "Session not found");
    revoke(user, mine);
    return { success: true };
  }));

  app.post("/api/auth/logout-all", signedIn((user) => {
    revoke(user, sessionsOf(user.id));
    return { success: true };
  }));

  // Scheduled, not removed: every session ends, and a sign-in offers the restore.
  app.post("/api/users/me/delete", signedIn((user, { body }) => {
    if (body?.currentPassword !== user.password) return fail(403, "INVALID_PASSWORD", "Wrong password");
    const servers = ownedServers(ctx, user.id);
    if (servers.length > 0) {
      return { status: 409, body: { success: false, error: "OWNS_SERVERS", message: "Transfer or delete your servers first", servers } };
    }
    user.pendingDeletion = true;
    if (typeof body?.reason === "string") user.deletionReason = body.reason.slice(0, 2000);
    revoke(user, sessionsOf(user.id));
    return { success: true, hardDeleteAt: new Date(Date.now() + 14 * 86_400_000).toISOString(), graceDays: 14 };
  }));
}

export function control(ctx) {
  return {
    // More sessions for an account, as other devices would have made: { userId, sessions: [{ userAgent, ipAddress, country, createdAt, lastActiveAt }] }.
    "POST /auth/sessions/add": (body) => {
      const st = authState(ctx);
      const ids = [];
      for (const s of Array.isArray(body?.sessions) ? body.sessions : []) {
        const id = `s_${randomBytes(6).toString("hex")}`;
        const at = new Date().toISOString();
        st.sessions[id] = { userId: body.userId, revoked: false, userAgent: "", ipAddress: "", country: "", createdAt: at, lastActiveAt: at, ...s };
        ids.push(id);
      }
      return { ok: true, ids };
    },
  };
}
