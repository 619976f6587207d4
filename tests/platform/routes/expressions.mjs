// Emoji, stickers and GIFs: server emoji and stickers (members read them, the manage right
// changes them), the lookup of any custom emoji by id, personal emoji, and stand-ins for the
// Tenor and GIPHY searches answering from fixtures. Uploaded images stay in memory until a reset.
import { randomBytes } from "node:crypto";
import busboy from "busboy";
import { URLS } from "../ports.mjs";
import { RAW } from "../raw.mjs";
import { bearerUser, unauthorized } from "./auth.mjs";
import { serverRecord } from "./servers.mjs";
import { can } from "./serverRules.mjs";
import { imageSize } from "./files.mjs";
import { expressionFile, gifLibrary, giphyLibrary, seedEmoji, seedPersonalEmoji, seedStickers, TRENDING_TERMS } from "../fixtures/expressions.mjs";

const MEDIA = `${URLS.rest}/expr-media`;
const MAX_RESOLVE_IDS = 100;
const MAX_SERVER_FILE = 512 * 1024;
const MAX_STILL_PERSONAL = 256 * 1024;
const MAX_ANIMATED_PERSONAL = 10 * 1024 * 1024;
const NAME = /^[A-Za-z0-9_]{2,32}$/;
const IMAGE_TYPES = { png: "image/png", gif: "image/gif", jpg: "image/jpeg", jpeg: "image/jpeg", webp: "image/webp" };

const fail = (status, message, error = "BAD_REQUEST") => ({ status, body: { success: false, error, message } });
const notMember = fail(403, "You are not a member of this server", "user_forbidden_not_member");
const noRight = fail(403, "You need the Manage Emoji & Stickers permission", "MISSING_PERMISSION");
const newId = (prefix) => prefix + randomBytes(6).toString("hex");

function state(ctx) {
  ctx.model.expressions ??= {
    emoji: seedEmoji(MEDIA),
    stickers: seedStickers(MEDIA),
    personal: seedPersonalEmoji(MEDIA),
    uploads: new Map(),
    personalOff: false,
    shares: [],
  };
  return ctx.model.expressions;
}

const wireEmoji = (e, serverId) => ({ id: e.id, name: e.name, url: e.url, animated: !!e.animated, ...(serverId ? { serverId } : { createdAt: e.createdAt }) });
const wireSticker = (s, serverId) => ({ id: s.id, serverId, name: s.name, url: s.url, description: s.description ?? "", tags: s.tags ?? "", uploaderId: s.uploaderId, createdAt: s.createdAt });

// Reads a multipart form: the field `file` and the text fields. Resolves to { file, fields } or { error }.
function readForm(req, maxBytes) {
  return new Promise((done) => {
    let parser;
    try {
      parser = busboy({ headers: req.headers, limits: { files: 1, fileSize: maxBytes } });
    } catch {
      req.resume();
      return done({ error: fail(400, "Expected a multipart form") });
    }
    const fields = {};
    let file = null;
    let error = null;
    parser.on("field", (name, value) => {
      fields[name] = value;
    });
    parser.on("file", (field, stream, info) => {
      if (field !== "file") return void stream.resume();
      const chunks = [];
      stream.on("data", (c) => chunks.push(c));
      stream.on("limit", () => {
        error = fail(413, "File is too large", "FILE_TOO_LARGE");
      });
      stream.on("end", () => {
        if (!error) file = { data: Buffer.concat(chunks), filename: info.filename || "image" };
      });
    });
    parser.on("close", () => done(error ? { error } : file ? { file, fields } : { error: fail(400, "No file in field file", "NO_FILE") }));
    parser.on("error", () => done({ error: fail(400, "Unreadable multipart form") }));
    req.pipe(parser);
  });
}

/** Keeps an uploaded image and gives its address; null when it is not an image we take. */
function keepImage(st, file) {
  const ext = /\.([^.]+)$/.exec(file.filename)?.[1]?.toLowerCase();
  const type = IMAGE_TYPES[ext];
  if (!type || !imageSize(file.data)) return null;
  const id = randomBytes(8).toString("hex");
  st.uploads.set(id, { type, body: file.data });
  return { url: `${MEDIA}/up/${id}.${ext}`, animated: ext === "gif" };
}

export function register(ctx) {
  const { app } = ctx;
  const st = () => state(ctx);

  /** The server and the caller when the caller is a member (and holds the manage right when asked). */
  const access = (req, serverId, manage) => {
    const user = bearerUser(ctx, req);
    if (!user) return { error: unauthorized };
    const server = serverRecord(ctx, serverId);
    if (!server) return { error: fail(404, "Server not found", "NOT_FOUND") };
    if (!server.members.some((m) => m.userId === user.id)) return { error: notMember };
    if (manage && !can(server, user.id, "MANAGE_EXPRESSIONS")) return { error: noRight };
    return { user, server };
  };

  // --- Server emoji and stickers ---
  for (const kind of ["emojis", "stickers"]) {
    const listFor = (serverId) => ((kind === "emojis" ? st().emoji : st().stickers)[serverId] ??= []);
    const wire = kind === "emojis" ? wireEmoji : wireSticker;
    app.get(`/api/servers/:serverId/${kind}`, ({ req, params }) => {
      const a = access(req, params.serverId, false);
      if (a.error) return a.error;
      return { success: true, data: listFor(a.server.id).map((x) => wire(x, a.server.id)) };
    });
    app.post(
      `/api/servers/:serverId/${kind}`,
      async ({ req, params }) => {
        const a = access(req, params.serverId, true);
        if (a.error) {
          req.resume();
          return a.error;
        }
        const got = await readForm(req, MAX_SERVER_FILE);
        if (got.error) return got.error;
        const name = String(got.fields.name ?? "").trim();
        if (kind === "emojis" ? !NAME.test(name) : name.length < 2 || name.length > 30) return fail(400, "That name can't be used");
        const list = listFor(a.server.id);
        if (kind === "emojis" && list.some((e) => e.name === name)) return fail(400, "An emoji with that name already exists");
        const image = keepImage(st(), got.file);
        if (!image) return fail(400, "Only PNG, GIF, JPEG and WebP images can be used");
        const now = new Date().toISOString();
        const made =
          kind === "emojis"
            ? { id: newId("em"), name, url: image.url, animated: image.animated, creatorId: a.user.id, createdAt: now }
            : { id: newId("st"), name, url: image.url, description: String(got.fields.description ?? ""), tags: String(got.fields.tags ?? ""), uploaderId: a.user.id, createdAt: now };
        list.push(made);
        return { success: true, data: wire(made, a.server.id) };
      },
      { raw: true },
    );
    app.delete(`/api/servers/:serverId/${kind}/:itemId`, ({ req, params }) => {
      const a = access(req, params.serverId, true);
      if (a.error) return a.error;
      const list = listFor(a.server.id);
      const at = list.findIndex((x) => x.id === params.itemId);
      if (at < 0) return fail(404, "Not found", "NOT_FOUND");
      list.splice(at, 1);
      return { success: true };
    });
  }

  // --- Any custom emoji by id, whatever the caller's servers (a token may come from anywhere) ---
  app.get("/api/emojis/resolve", ({ query }) => {
    const ids = String(query.get("ids") ?? "")
      .split(",")
      .map((s) => {
        try {
          return decodeURIComponent(s).trim();
        } catch {
          return "";
        }
      })
      .filter(Boolean);
    if (ids.length > MAX_RESOLVE_IDS) return fail(400, `At most ${MAX_RESOLVE_IDS} ids`);
    const all = new Map();
    for (const list of Object.values(st().emoji)) for (const e of list) all.set(e.id, e);
    for (const list of Object.values(st().personal)) for (const e of list) all.set(e.id, e);
    return { success: true, data: [...new Set(ids)].filter((id) => all.has(id)).map((id) => ({ id, name: all.get(id).name, url: all.get(id).url, animated: !!all.get(id).animated })) };
  });

  // --- Personal emoji (a control switch makes them answer 404, as where they are not offered) ---
  const personal = (req) => {
    if (st().personalOff) return { error: fail(404, "Not found", "NOT_FOUND") };
    const user = bearerUser(ctx, req);
    if (!user) return { error: unauthorized };
    return { user, list: (st().personal[user.id] ??= []) };
  };
  app.get("/api/users/@me/emojis", ({ req }) => {
    const p = personal(req);
    if (p.error) return p.error;
    return { success: true, data: p.list.map((e) => wireEmoji(e)) };
  });
  app.post(
    "/api/users/@me/emojis",
    async ({ req }) => {
      const p = personal(req);
      if (p.error) {
        req.resume();
        return p.error;
      }
      const got = await readForm(req, MAX_ANIMATED_PERSONAL);
      if (got.error) return got.error;
      const name = String(got.fields.name ?? "");
      if (!NAME.test(name)) return fail(400, "Names are 2 to 32 letters, numbers and underscores");
      if (p.list.some((e) => e.name === name)) return fail(400, "You already have an emoji with that name");
      const animated = /\.gif$/i.test(got.file.filename);
      if (!animated && got.file.data.length > MAX_STILL_PERSONAL) return fail(413, "A still emoji has to be under 256KB.", "FILE_TOO_LARGE");
      const image = keepImage(st(), got.file);
      if (!image) return fail(400, "Only PNG, GIF, JPEG and WebP images can be used");
      const made = { id: newId("pe"), name, url: image.url, animated: image.animated, createdAt: new Date().toISOString() };
      p.list.push(made);
      return { success: true, data: wireEmoji(made) };
    },
    { raw: true },
  );
  app.patch("/api/users/@me/emojis/:emojiId", ({ req, params, body }) => {
    const p = personal(req);
    if (p.error) return p.error;
    const e = p.list.find((x) => x.id === params.emojiId);
    if (!e) return fail(404, "Not found", "NOT_FOUND");
    const name = String(body?.name ?? "");
    if (!NAME.test(name)) return fail(400, "Names are 2 to 32 letters, numbers and underscores");
    e.name = name;
    return { success: true, data: wireEmoji(e) };
  });
  app.delete("/api/users/@me/emojis/:emojiId", ({ req, params }) => {
    const p = personal(req);
    if (p.error) return p.error;
    const at = p.list.findIndex((x) => x.id === params.emojiId);
    if (at < 0) return fail(404, "Not found", "NOT_FOUND");
    p.list.splice(at, 1);
    return { success: true };
  });

  // --- Tenor and GIPHY stand-ins ---
  const gifs = gifLibrary(MEDIA);
  const stickers = giphyLibrary(MEDIA);
  const signedIn = (req) => !!bearerUser(ctx, req);
  const matching = (list, q) => {
    const words = String(q ?? "").toLowerCase().split(/\s+/).filter(Boolean);
    return list.filter((r) => words.length > 0 && words.every((w) => r.tags.some((t) => t.includes(w)) || r.title.toLowerCase().includes(w)));
  };
  const limitOf = (query, fallback) => Math.max(1, Math.min(50, Number(query.get("limit")) || fallback));
  const plain = ({ tags: _tags, ...r }) => r;

  app.get("/api/tenor/featured", ({ req, query }) => (signedIn(req) ? { success: true, data: { results: gifs.slice(0, limitOf(query, 30)).map(plain) } } : unauthorized));
  app.get("/api/tenor/trending", ({ req }) => (signedIn(req) ? { success: true, data: { results: TRENDING_TERMS } } : unauthorized));
  app.get("/api/tenor/categories", ({ req }) => (signedIn(req) ? { success: true, data: { tags: TRENDING_TERMS.map((t) => ({ searchterm: t, name: `#${t}` })) } } : unauthorized));
  app.get("/api/tenor/search", ({ req, query }) => {
    if (!signedIn(req)) return unauthorized;
    const found = matching(gifs, query.get("q"));
    const from = Math.max(0, Number(query.get("pos")) || 0);
    const limit = limitOf(query, 20);
    const page = found.slice(from, from + limit);
    return { success: true, data: { results: page.map(plain), next: from + limit < found.length ? String(from + limit) : "" } };
  });
  app.post("/api/tenor/share", ({ req, body }) => {
    if (!signedIn(req)) return unauthorized;
    st().shares.push({ id: String(body?.id ?? ""), q: String(body?.q ?? "") });
    return { success: true };
  });
  app.get("/api/stickers/giphy/trending", ({ req, query }) => (signedIn(req) ? { success: true, data: { results: stickers.slice(0, limitOf(query, 30)).map(plain) } } : unauthorized));
  app.get("/api/stickers/giphy/search", ({ req, query }) => (signedIn(req) ? { success: true, data: { results: matching(stickers, query.get("q")).slice(0, limitOf(query, 30)).map(plain) } } : unauthorized));

  // The images: seeded ones made on first request, uploaded ones from memory.
  const serve = (f) => (f ? { [RAW]: true, status: 200, type: f.type, text: f.body, headers: { "X-Content-Type-Options": "nosniff" } } : fail(404, "File not found", "NOT_FOUND"));
  app.get("/expr-media/:name", ({ params }) => serve(expressionFile(params.name)));
  app.get("/expr-media/up/:file", ({ params }) => serve(st().uploads.get(params.file.replace(/\.[^.]*$/, ""))));
}

export function control(ctx) {
  return {
    // { on: true }: personal emoji answer 404, as on a platform that does not offer them.
    "POST /expressions/personal-unavailable": (body) => {
      state(ctx).personalOff = !!body?.on;
      return { ok: true };
    },
    "GET /expressions/shares": () => state(ctx).shares,
  };
}
