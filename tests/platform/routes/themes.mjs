// Custom themes: each account's own records, publishing for review (approved or rejected
// through the control API), the community browser over approved themes, and one counted
// vote per account. State lives in ctx.model, rebuilt from the world after a reset.
import { randomBytes } from "node:crypto";
import { bearerUser } from "./auth.mjs";

// The colour fields a theme record keeps; anything else in a request is dropped.
export const COLOR_FIELDS = [
  "bg_rail_color", "primary_color", "bg_header_color", "background_color", "bg_members_color", "bg_input_color",
  "surface_color", "bg_hover_color", "sel_surface_color", "accent_color", "accent_hover_color", "accent_muted_color",
  "header_1_color", "header_2_color", "text_color", "text_body_color", "button_text_color", "text_muted_color",
  "channel_idle_color", "text_link_color", "int_normal_color", "int_hover_color", "button_bg_color",
  "border_strong_color", "spine_color", "input_rim_color", "scrollbar_thumb_color", "scrollbar_hover_color",
  "color_online", "color_idle", "color_dnd", "color_offline", "color_danger", "color_success", "color_warning",
  "color_info", "secondary_color", "bg_modal_color", "border_subtle_color",
];
const SEEDED_AT = "2026-11-01T12:00:00.000Z";

const unauthorized = { status: 401, body: { success: false, error: "UNAUTHORIZED", message: "Authentication required" } };
const missing = { status: 404, body: { success: false, message: "Theme not found" } };
const refuse = { status: 403, body: { success: false, message: "You can only change your own themes" } };
const invalid = (message) => ({ status: 400, body: { success: false, message } });

function state(ctx) {
  ctx.model.themeArea ??= {
    themes: (ctx.world.themes ?? []).map((t) => ({
      theme_id: t.id,
      author_id: t.author,
      name: t.name,
      is_published: t.status !== undefined,
      status: t.status ?? null,
      rejection_reason: null,
      colors: { ...t.colors },
      votes: [...t.votes],
      created_at: SEEDED_AT,
    })),
  };
  return ctx.model.themeArea;
}

// Browse answers leave has_voted out: the client asks vote-status per card.
function wire(ctx, t) {
  const author = ctx.world.users.find((u) => u.id === t.author_id);
  return {
    theme_id: t.theme_id,
    name: t.name,
    is_published: t.is_published,
    status: t.status,
    rejection_reason: t.rejection_reason,
    author_username: author?.username ?? null,
    author_name: author?.displayName ?? null,
    vote_count: t.votes.length,
    created_at: t.created_at,
    ...t.colors,
  };
}

function colorsOf(body) {
  const out = {};
  for (const k of COLOR_FIELDS) if (typeof body?.[k] === "string") out[k] = body[k];
  return out;
}

function checkName(body) {
  const name = typeof body?.name === "string" ? body.name.trim() : "";
  if (!name) return invalid("Theme name is required");
  if (name.length > 50) return invalid("Theme name is too long");
  return null;
}

export function register(ctx) {
  const { app } = ctx;
  const find = (id) => state(ctx).themes.find((t) => t.theme_id === id);
  const signedIn = (fn) => (r) => {
    const user = bearerUser(ctx, r.req);
    return user ? fn({ ...r, user }) : unauthorized;
  };
  // The caller's own theme, or the refusal.
  const own = (fn) => signedIn((r) => {
    const theme = find(r.params.themeId);
    if (!theme) return missing;
    return theme.author_id === r.user.id ? fn({ ...r, theme }) : refuse;
  });
  const approved = (fn) => signedIn((r) => {
    const theme = find(r.params.themeId);
    return theme && theme.status === "approved" && theme.is_published ? fn({ ...r, theme }) : missing;
  });

  app.get("/api/themes/mine", signedIn(({ user }) => ({ success: true, themes: state(ctx).themes.filter((t) => t.author_id === user.id).map((t) => wire(ctx, t)) })));

  app.post("/api/themes", signedIn(({ user, body }) => {
    const bad = checkName(body);
    if (bad) return bad;
    const theme = {
      theme_id: `th_${randomBytes(5).toString("hex")}`,
      author_id: user.id,
      name: body.name.trim(),
      is_published: false,
      status: null,
      rejection_reason: null,
      colors: colorsOf(body),
      votes: [],
      created_at: new Date().toISOString(),
    };
    state(ctx).themes.push(theme);
    return { success: true, theme: wire(ctx, theme) };
  }));

  app.put("/api/themes/:themeId", own(({ theme, body, user }) => {
    const bad = checkName(body);
    if (bad) return bad;
    theme.name = body.name.trim();
    theme.colors = colorsOf(body);
    return { success: true, theme: wire(ctx, theme) };
  }));

  app.delete("/api/themes/:themeId", own(({ theme }) => {
    state(ctx).themes = state(ctx).themes.filter((t) => t !== theme);
    return { success: true };
  }));

  app.post("/api/themes/:themeId/publish", own(({ theme }) => {
    Object.assign(theme, { is_published: true, status: "pending", rejection_reason: null });
    return { success: true };
  }));

  app.post("/api/themes/:themeId/unpublish", own(({ theme }) => {
    Object.assign(theme, { is_published: false, status: null, rejection_reason: null });
    return { success: true };
  }));

  app.get("/api/themes/browse", signedIn(({ user, query }) => {
    const keyword = (query.get("keyword") ?? "").trim().toLowerCase();
    const limit = Math.max(1, Math.min(50, Number.parseInt(query.get("limit"), 10) || 20));
    const offset = Math.max(0, Number.parseInt(query.get("offset"), 10) || 0);
    const list = state(ctx)
      .themes.filter((t) => t.is_published && t.status === "approved")
      .map((t) => wire(ctx, t))
      .filter((t) => !keyword || [t.name, t.author_username, t.author_name].some((s) => String(s ?? "").toLowerCase().includes(keyword)))
      .sort((a, b) => b.vote_count - a.vote_count || a.name.localeCompare(b.name));
    return { success: true, themes: list.slice(offset, offset + limit), total: list.length };
  }));

  app.get("/api/themes/browse/:themeId", approved(({ theme, user }) => ({ success: true, theme: wire(ctx, theme) })));

  app.post("/api/themes/:themeId/vote", approved(({ theme, user }) => {
    if (!theme.votes.includes(user.id)) theme.votes.push(user.id);
    return { success: true, voteCount: theme.votes.length };
  }));

  app.delete("/api/themes/:themeId/vote", approved(({ theme, user }) => {
    theme.votes = theme.votes.filter((u) => u !== user.id);
    return { success: true, voteCount: theme.votes.length };
  }));

  app.get("/api/themes/:themeId/vote-status", approved(({ theme, user }) => ({ success: true, hasVoted: theme.votes.includes(user.id) })));
}

export function control(ctx) {
  return {
    // The platform's review: { themeId, approve, reason }.
    "POST /themes/review": (body) => {
      const theme = state(ctx).themes.find((t) => t.theme_id === body.themeId);
      if (!theme || theme.status !== "pending") return { ok: false };
      Object.assign(theme, body.approve ? { status: "approved", rejection_reason: null } : { status: "rejected", rejection_reason: String(body.reason ?? "") });
      return { ok: true };
    },
    "GET /themes/model": (_b, url) => state(ctx).themes.find((t) => t.theme_id === url.searchParams.get("id")) ?? null,
  };
}
