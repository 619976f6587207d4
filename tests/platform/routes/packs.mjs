// The community language packs the client browses, applies and restores, over the world's
// packs. The active pack is kept per account.
import { bearerUser } from "./auth.mjs";

const unauthorized = { status: 401, body: { success: false, error: "UNAUTHORIZED", message: "Authentication required" } };
const notFound = { status: 404, body: { success: false, error: "PACK_NOT_FOUND", message: "No such language pack" } };

function state(ctx) {
  ctx.model.packs ??= { active: {}, downloads: {} };
  return ctx.model.packs;
}

/** A world pack as the REST API returns it. */
function shape(ctx, p) {
  return {
    pack_id: p.id,
    locale: p.locale ?? p.baseLanguage,
    locale_name: p.name,
    status: "approved",
    rejection_reason: null,
    is_official: !!p.official,
    author_username: p.author,
    author_name: p.author,
    completion_percent: p.completion,
    download_count: (p.downloads ?? 0) + (state(ctx).downloads[p.id] ?? 0),
    vote_count: p.votes,
  };
}

export function register(ctx) {
  const { app } = ctx;
  const packs = () => ctx.world.languagePacks;
  const find = (id) => packs().find((p) => p.id === id);

  app.get("/api/language-packs/browse", ({ req, query }) => {
    if (!bearerUser(ctx, req)) return unauthorized;
    const limit = Math.max(1, Math.min(100, Number(query.get("limit")) || 20));
    const locale = query.get("locale");
    const list = packs().filter((p) => !locale || (p.locale ?? p.baseLanguage).toLowerCase() === locale.toLowerCase());
    return { success: true, packs: list.slice(0, limit).map((p) => shape(ctx, p)) };
  });

  app.get("/api/language-packs/browse/:packId/catalog", ({ req, params }) => {
    if (!bearerUser(ctx, req)) return unauthorized;
    const p = find(params.packId);
    return p ? p.catalog : notFound;
  });

  app.post("/api/language-packs/:packId/apply", ({ req, params }) => {
    const me = bearerUser(ctx, req);
    if (!me) return unauthorized;
    const p = find(params.packId);
    if (!p) return notFound;
    const st = state(ctx);
    st.downloads[p.id] = (st.downloads[p.id] ?? 0) + 1;
    const active = { pack_id: p.id, locale: p.locale ?? p.baseLanguage, applied_at: new Date().toISOString() };
    st.active[me.id] = active;
    return { success: true, ...active };
  });

  app.get("/api/language-packs/active", ({ req }) => {
    const me = bearerUser(ctx, req);
    if (!me) return unauthorized;
    return { success: true, active: state(ctx).active[me.id] ?? null };
  });

  app.delete("/api/language-packs/active", ({ req }) => {
    const me = bearerUser(ctx, req);
    if (!me) return unauthorized;
    delete state(ctx).active[me.id];
    return { success: true };
  });
}

export function control(ctx) {
  return {
    // Sets (or, with pack null, clears) an account's active pack.
    "POST /packs/active": (body) => {
      if (body?.pack) state(ctx).active[body.userId] = { pack_id: body.pack, locale: body.locale ?? "", applied_at: new Date().toISOString() };
      else delete state(ctx).active[body?.userId];
      return { ok: true };
    },
  };
}
