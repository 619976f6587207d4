// The account form's routes: the own profile and its pictures, the address change behind the
// password, the birth record, the worn server tag and the avatar decoration. Every change is
// the caller's own; others' profiles are read through /get_profile.
import { bearerUser, state as authArea, unauthorized } from "./auth.mjs";
import { upload } from "./files.mjs";
import { serverRecord } from "./servers.mjs";
import { accountSeed } from "../fixtures/account.mjs";

const fail = (status, error, message) => ({ status, body: { success: false, error, message } });
const MIB = 1024 * 1024;
const LIMITS = { name: 20, bio: 100, pronouns: 50, customStatus: 50, links: 10 };
const UPLOADS = {
  avatar: { max: 2 * MIB, type: (t) => t.startsWith("image/"), tooLarge: "Avatar must be under 2MB", wrongType: "Avatar must be an image" },
  banner: { max: 5 * MIB, type: (t) => t.startsWith("image/"), tooLarge: "Banner must be under 5MB", wrongType: "Banner must be an image" },
  "profile-effect": { max: 5 * MIB, type: (t) => t === "image/gif", tooLarge: "Profile effect must be under 5MB", wrongType: "Profile effect must be a GIF" },
};
const BIRTHDAY = /^(\d{4})-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])$/;

export function accountState(ctx) {
  ctx.model.account ??= { profiles: {}, worn: {}, decorations: {} };
  return ctx.model.account;
}

const isLeap = (y) => (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
function validBirthday(text) {
  const m = BIRTHDAY.exec(text);
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const days = mo === 2 ? (y === 0 || isLeap(y) ? 29 : 28) : [4, 6, 9, 11].includes(mo) ? 30 : 31;
  return d <= days;
}

function tagWire(ctx, tag) {
  const server = serverRecord(ctx, tag.serverId);
  return { serverId: tag.serverId, tagId: tag.tagId, name: tag.name, serverName: server?.name ?? "", color: tag.color, ...(server?.icon ? { icon: server.icon } : {}) };
}

function offersFor(ctx, userId) {
  return accountSeed.serverTags.filter((t) => t.approved && serverRecord(ctx, t.serverId)?.members.some((m) => m.userId === userId)).map((t) => tagWire(ctx, t));
}

/** What others see of the user beyond the basics: the edited profile, the tag and decoration. */
export function profileExtras(ctx, userId, { own = false } = {}) {
  const st = accountState(ctx);
  const p = st.profiles[userId] ?? {};
  const out = { ...p };
  delete out.birthday;
  delete out.birthdayPublic;
  if (p.birthday && (p.birthdayPublic !== false || own)) out.birthday = p.birthday;
  if (own) out.birthdayPublic = p.birthdayPublic !== false;
  // A tag is worn only while its server still offers it to the user.
  const worn = st.worn[userId];
  if (worn && offersFor(ctx, userId).some((t) => t.tagId === worn.tagId)) out.primaryTag = tagWire(ctx, accountSeed.serverTags.find((t) => t.tagId === worn.tagId));
  const decoration = accountSeed.decorations.find((d) => d.id === st.decorations[userId]);
  if (decoration) Object.assign(out, { avatarDecoration: decoration.id, avatarDecorationUrl: decoration.url });
  return out;
}

function ownRecord(ctx, user) {
  return { id: user.id, name: user.displayName, username: user.username, avatarUrl: user.avatarUrl ?? "", bio: `bio of ${user.username}`, ...profileExtras(ctx, user.id, { own: true }) };
}

const text = (v) => (typeof v === "string" ? v : v === null || v === undefined ? "" : null);

function readProfile(body) {
  const out = {};
  for (const k of ["name", "bio", "pronouns", "customStatus", "avatarUrl", "bannerUrl"]) {
    const v = text(body?.[k]);
    if (v === null) return { error: `${k} must be text` };
    out[k] = v;
  }
  out.name = out.name.trim();
  if (!out.name) return { error: "Display name is required" };
  for (const k of ["name", "bio", "pronouns", "customStatus"]) if (out[k].length > LIMITS[k]) return { error: `${k} must be at most ${LIMITS[k]} characters` };
  for (const k of ["primaryColor", "secondaryColor", "profileEffectUrl", "birthday"]) {
    const v = text(body?.[k]);
    if (v === null) return { error: `${k} must be text or null` };
    out[k] = v;
  }
  if (out.birthday && !validBirthday(out.birthday)) return { error: "Birthday must be a real date (YYYY-MM-DD)" };
  out.birthdayPublic = body?.birthdayPublic !== false;
  const opacity = body?.profileEffectOpacity ?? 50;
  if (!Number.isFinite(opacity) || opacity < 0 || opacity > 100) return { error: "profileEffectOpacity must be 0 to 100" };
  out.profileEffectOpacity = opacity;
  const links = body?.socialLinks ?? [];
  if (!Array.isArray(links) || links.length > LIMITS.links) return { error: `At most ${LIMITS.links} social links` };
  out.socialLinks = [];
  for (const l of links) {
    if (!l || typeof l.url !== "string" || !l.url.trim()) return { error: "Every social link needs an address" };
    out.socialLinks.push({ platform: typeof l.platform === "string" && l.platform ? l.platform : "custom", url: l.url.trim().slice(0, 512), displayName: typeof l.displayName === "string" ? l.displayName.slice(0, 64) : "" });
  }
  return { profile: out };
}

export function register(ctx) {
  const { app } = ctx;
  const signedIn = (fn) => (r) => {
    const user = bearerUser(ctx, r.req);
    return user ? fn({ ...r, user }) : unauthorized;
  };

  app.get("/api/users/@me/birth", signedIn(({ user }) => {
    const p = accountState(ctx).profiles[user.id];
    const birthYear = ctx.model.onboarding?.birthYears?.[user.id] ?? user.birthYear ?? null;
    return { success: true, privateBirthday: p?.birthday && p.birthdayPublic === false ? p.birthday : null, birthYear };
  }));

  app.post("/update_profile", signedIn(({ user, body }) => {
    if (body?.username !== undefined && body.username !== user.username) return fail(400, "USERNAME_READ_ONLY", "Usernames can't be changed");
    if (typeof body?.email === "string" && body.email !== "") return fail(400, "EMAIL_NEEDS_PASSWORD", "Change the address through /user/change_email");
    const read = readProfile(body);
    if (read.error) return fail(400, "INVALID_PROFILE", read.error);
    const { name, avatarUrl, ...rest } = read.profile;
    user.displayName = name;
    user.avatarUrl = avatarUrl;
    accountState(ctx).profiles[user.id] = rest;
    return { success: true, user: ownRecord(ctx, user) };
  }));

  for (const [kind, rule] of Object.entries(UPLOADS)) {
    app.post(
      `/files/upload/${kind}`,
      async ({ req }) => {
        const out = await upload(ctx, req, () => null);
        if (!out?.url) return out;
        if (!rule.type(out.attachment.contentType)) return fail(400, "WRONG_TYPE", rule.wrongType);
        if (out.attachment.size > rule.max) return fail(413, "FILE_TOO_LARGE", rule.tooLarge);
        return { success: true, url: out.url };
      },
      { raw: true },
    );
  }

  app.post("/user/change_email", signedIn(({ user, body }) => {
    if (body?.userId !== user.id) return fail(403, "FORBIDDEN", "You can only change your own email");
    if (body?.currentPassword !== user.password) return fail(403, "INVALID_CURRENT_PASSWORD", "Current password is incorrect");
    const next = String(body?.newEmail ?? "").trim();
    if (!/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(next)) return fail(400, "INVALID_EMAIL", "Please enter a valid email address");
    const taken = authArea(ctx).users.some((u) => u.id !== user.id && u.email.toLowerCase() === next.toLowerCase());
    if (taken) return fail(409, "EMAIL_EXISTS", "Email is already in use");
    user.email = next;
    user.emailVerified = false;
    return { success: true, email: next };
  }));

  app.get("/api/users/@me/tag/available", signedIn(({ user }) => ({ success: true, tags: offersFor(ctx, user.id) })));

  app.put("/api/users/@me/tag", signedIn(({ user, body }) => {
    const tag = offersFor(ctx, user.id).find((t) => t.serverId === body?.serverId && t.tagId === body?.tagId);
    if (!tag) return fail(403, "TAG_NOT_AVAILABLE", "That tag isn't available to you");
    accountState(ctx).worn[user.id] = { serverId: tag.serverId, tagId: tag.tagId };
    return { success: true, tag };
  }));

  app.delete("/api/users/@me/tag", signedIn(({ user }) => {
    delete accountState(ctx).worn[user.id];
    return { success: true };
  }));

  app.put("/api/users/@me/decoration", signedIn(({ user, body }) => {
    const decoration = accountSeed.decorations.find((d) => d.id === body?.decorationId);
    if (!decoration) return fail(404, "DECORATION_NOT_FOUND", "No such decoration");
    accountState(ctx).decorations[user.id] = decoration.id;
    return { success: true, data: decoration };
  }));

  app.delete("/api/users/@me/decoration", signedIn(({ user }) => {
    delete accountState(ctx).decorations[user.id];
    return { success: true };
  }));
}

export function control(ctx) {
  return {
    // The stored profile extras of a user, and a way to give one a profile look for a test.
    "GET /account/profile": (_b, url) => accountState(ctx).profiles[url.searchParams.get("userId")] ?? null,
    "POST /account/profile": (body) => {
      const st = accountState(ctx);
      st.profiles[body.userId] = { ...st.profiles[body.userId], ...body.fields };
      return { ok: true };
    },
    "GET /account/user": (_b, url) => {
      const u = authArea(ctx).users.find((x) => x.id === url.searchParams.get("userId"));
      return u ? { email: u.email, displayName: u.displayName, avatarUrl: u.avatarUrl, emailVerified: u.emailVerified } : null;
    },
  };
}
