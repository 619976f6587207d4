// The test platform: REST, a Socket.IO gateway and a control API, all on 127.0.0.1.
import { createServer } from "node:http";
import { readFileSync } from "node:fs";
import { resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { Server } from "socket.io";
import { keepSessions } from "./sessionFile.mjs";
import * as statusRoutes from "./routes/status.mjs";
import * as connection from "./gateway/connection.mjs";
import * as authRoutes from "./routes/auth.mjs";
import * as backends from "./routes/backends.mjs";
import * as realtime from "./gateway/realtime.mjs";
import * as tls from "./routes/tls.mjs";
import * as search from "./routes/search.mjs";
import * as messageSearch from "./routes/messageSearch.mjs";
import * as packs from "./routes/packs.mjs";
import * as onboarding from "./routes/onboarding.mjs";
import * as serverRoutes from "./routes/servers.mjs";
import * as standins from "./routes/standins.mjs";
import * as fileRoutes from "./routes/files.mjs";
import * as messageRoutes from "./routes/messages.mjs";
import * as unreadRoutes from "./routes/unread.mjs";
import * as themes from "./routes/themes.mjs";
import * as linkPreviews from "./routes/linkPreviews.mjs";
import * as games from "./routes/games.mjs";
import * as activity from "./routes/activity.mjs";
import * as publicServers from "./routes/publicServers.mjs";
import * as reactionRoutes from "./routes/reactions.mjs";
import * as composer from "./routes/composer.mjs";
import * as typing from "./gateway/typing.mjs";
import * as pinRoutes from "./routes/pins.mjs";
import * as savedRoutes from "./routes/saved.mjs";
import * as expressions from "./routes/expressions.mjs";
import * as presence from "./gateway/presence.mjs";
import * as members from "./routes/members.mjs";
import { plazaPeople, plazaServer } from "./fixtures/plaza.mjs";
import * as social from "./routes/social.mjs";
import * as profiles from "./routes/profiles.mjs";
import * as friendSuggestions from "./routes/friendSuggestions.mjs";
import * as channelTools from "./routes/channelTools.mjs";
import * as notificationPrefs from "./routes/notificationPrefs.mjs";
import * as notifications from "./routes/notifications.mjs";
import * as pushes from "./routes/pushes.mjs";
import * as security from "./routes/security.mjs";
import * as account from "./routes/account.mjs";
import * as joining from "./routes/joining.mjs";
import { SCREENING_INVITE } from "./fixtures/joining.mjs";
import * as channelView from "./routes/channelView.mjs";
import * as voiceMoves from "./routes/voiceMoves.mjs";
import * as integrations from "./routes/integrations.mjs";
import * as playInvites from "./routes/playInvites.mjs";
import { RAW } from "./raw.mjs";
import { HOST, PORTS } from "./ports.mjs";
import { DEMO, world } from "./fixtures/world.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const seedArg = args.includes("--seed") ? args[args.indexOf("--seed") + 1] : "fixtures/default.json";
// --live: the world moves on its own (people talk, come and go); tests run without it.
const live = args.includes("--live");
// --update-listener: the integration registry over https on the test build's update address.
const updateListener = args.includes("--update-listener");
// --state <file>: sessions and refresh tokens kept there between runs.
const stateFile = args.includes("--state") ? resolve(args[args.indexOf("--state") + 1]) : null;

function allowedOrigin(origin) {
  return origin === "app://localhost" || /^http:\/\/127\.0\.0\.1:\d+$/.test(origin ?? "");
}

function cors(req, res) {
  const origin = req.headers.origin;
  if (allowedOrigin(origin)) {
    res.setHeader("Access-Control-Allow-Origin", origin);
    res.setHeader("Vary", "Origin");
    res.setHeader("Access-Control-Allow-Headers", "Authorization, Content-Type");
    res.setHeader("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    res.setHeader("Access-Control-Allow-Credentials", "true");
    // The send queue reads a rate limit's wait from it.
    res.setHeader("Access-Control-Expose-Headers", "Retry-After");
  }
}

function readBody(req) {
  return new Promise((ok) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => {
      const text = Buffer.concat(chunks).toString("utf8");
      try {
        ok(text ? JSON.parse(text) : {});
      } catch {
        ok(text);
      }
    });
  });
}

function send(res, status, body) {
  res.statusCode = status;
  res.setHeader("Content-Type", "application/json");
  res.end(JSON.stringify(body ?? null));
}

// A tiny router: handlers return a body, or { status, body }.
function router() {
  const routes = [];
  const holes = (path) => path.split("/").filter((w) => w.startsWith(":")).length;
  // `raw` routes read the request stream themselves (uploads); the rest get the parsed body.
  const add = (method) => (path, fn, { raw = false } = {}) => {
    routes.push({ method, path, fn, raw, holes: holes(path) });
    routes.sort((a, b) => a.holes - b.holes);
  };
  // Paths may hold ":name" segments; their decoded values reach the handler as `params`.
  // Where two routes fit, the one with fewer such segments wins (`/api/dm/conversations`
  // over `/api/dm/:id`), whatever the order the areas registered them in.
  const match = (method, path) => {
    const parts = path.split("/");
    for (const r of routes) {
      if (r.method !== method) continue;
      const want = r.path.split("/");
      if (want.length !== parts.length) continue;
      const params = {};
      const ok = want.every((w, i) => {
        if (!w.startsWith(":")) return w === parts[i];
        try {
          params[w.slice(1)] = decodeURIComponent(parts[i]);
        } catch {
          return false;
        }
        return parts[i] !== "";
      });
      if (ok) return { ...r, params };
    }
    return null;
  };
  return { get: add("GET"), post: add("POST"), put: add("PUT"), patch: add("PATCH"), delete: add("DELETE"), match };
}

const seed = JSON.parse(readFileSync(resolve(here, seedArg), "utf8"));
const control = { scenarios: [], requests: [], received: [] };
// `ctx.world` is the seeded world, read-only; areas copy what they change into `ctx.model`.
// The crowded server's people, generated once; the demo account belongs to it in live mode.
const plaza = plazaPeople();
world.servers.push(plazaServer(plaza, { withDemo: live }));
const ctx = { app: router(), plaza, io: null, model: structuredClone(seed), world, tokens: {}, control, live, updateListener };
// Every listener, the areas' own included: "ready" waits for them all, and a port in use fails
// the start rather than a request later.
const listening = [];
ctx.listen = (server, port) => {
  listening.push(new Promise((ok, fail) => server.once("error", fail).listen(port, HOST, ok)));
};

const saveSessions = stateFile ? keepSessions(ctx, stateFile) : () => {};

const delayOnly = (s) => s.delayMs > 0 && s.status === undefined && s.body === undefined;

async function handleRest(req, res) {
  cors(req, res);
  if (req.method === "OPTIONS") return send(res, 204);
  const url = new URL(req.url, "http://127.0.0.1");
  const route = ctx.app.match(req.method, url.pathname);
  const body = route?.raw ? null : await readBody(req);
  control.requests.push({ method: req.method, route: url.pathname, query: Object.fromEntries(url.searchParams), body, headers: req.headers, at: Date.now() });
  // A scenario's `query` picks the requests carrying those parameters, leaving the page's own alone.
  const asked = (s) => !s.query || Object.entries(s.query).every(([k, v]) => url.searchParams.get(k) === v);
  const scenario = control.scenarios.find((s) => s.route === url.pathname && (!s.method || s.method === req.method) && asked(s) && s.times !== 0);
  if (scenario) {
    if (scenario.times > 0) scenario.times -= 1;
    if (scenario.delayMs) await new Promise((r) => setTimeout(r, scenario.delayMs));
    // A scenario of only a delay holds the real answer back, so a test can let the
    // gateway's echo arrive first.
    if (!delayOnly(scenario)) {
      if (route?.raw) req.resume();
      for (const [name, value] of Object.entries(scenario.headers ?? {})) res.setHeader(name, value);
      return send(res, scenario.status ?? 200, scenario.body ?? {});
    }
  }
  if (!route) return send(res, 404, { error: "Not found" });
  const out = await route.fn({ req, res, url, body, query: url.searchParams, params: route.params });
  if (out?.[RAW]) {
    res.writeHead(out.status, { "Content-Type": out.type, "Cache-Control": "no-store", ...out.headers });
    return void res.end(out.text);
  }
  if (out && typeof out === "object" && "status" in out && "body" in out && Object.keys(out).length === 2) return send(res, out.status, out.body);
  return send(res, 200, out);
}

const controlRoutes = {
  "POST /reset": () => {
    ctx.model = structuredClone(seed);
    // A test that changed engine.io's timing or transports must not leak it into the next.
    Object.assign(ctx.io.engine.opts, structuredClone(engineDefaults));
    control.scenarios.length = 0;
    control.requests.length = 0;
    control.received.length = 0;
    return { ok: true };
  },
  "POST /scenario": (body) => {
    control.scenarios.unshift({ times: -1, ...body });
    return { ok: true };
  },
  "GET /requests": (_b, url) => {
    const route = url.searchParams.get("route");
    return control.requests.filter((r) => !route || r.route === route);
  },
  // `to` is a user id: every socket authenticated as that user.
  "POST /gateway/emit": (body) => {
    const payload = body.seq !== undefined ? { ...body.payload, _seq: body.seq } : body.payload;
    (body.to ? ctx.io.to(body.to) : ctx.io).emit(body.event, payload);
    return { ok: true };
  },
  "POST /gateway/drop": () => {
    ctx.io.disconnectSockets(true);
    return { ok: true };
  },
  "GET /gateway/received": () => control.received,
};

const gatewayHttp = createServer();
ctx.io = new Server(gatewayHttp, {
  cors: { origin: (origin, cb) => cb(null, !origin || allowedOrigin(origin)), allowedHeaders: ["Authorization", "Content-Type"], credentials: true },
});
const engineDefaults = structuredClone({
  pingInterval: ctx.io.engine.opts.pingInterval,
  pingTimeout: ctx.io.engine.opts.pingTimeout,
  transports: ctx.io.engine.opts.transports,
});
const controlServer = createServer(async (req, res) => {
  const url = new URL(req.url, "http://127.0.0.1");
  const key = `${req.method} ${url.pathname.replace(/^\/__control/, "")}`;
  const fn = controlRoutes[key];
  if (!fn) return send(res, 404, { error: "Not found" });
  send(res, 200, await fn(await readBody(req), url));
});
// The control API is also reachable on the REST port under /__control for tests.
const rest = createServer((req, res) => {
  if (req.url.startsWith("/__control/")) return void controlServer.emit("request", req, res);
  // Kept before the answer leaves, so a client that has its answer finds its session kept.
  const end = res.end;
  res.end = function (...args) {
    saveSessions();
    return end.apply(this, args);
  };
  handleRest(req, res).catch((e) => send(res, 500, { error: String(e) }));
});

ctx.restServer = rest;
for (const area of [statusRoutes, connection, authRoutes, backends, realtime, tls, standins, search, packs, onboarding, serverRoutes, messageRoutes, unreadRoutes, themes, fileRoutes, linkPreviews, games, publicServers, reactionRoutes, composer, typing, messageSearch, pinRoutes, savedRoutes, expressions, presence, members, social, friendSuggestions, joining, activity]) area.register(ctx);
for (const area of [authRoutes, backends, realtime, tls, packs, onboarding, serverRoutes, messageRoutes, unreadRoutes, themes, fileRoutes, games, composer, messageSearch, pinRoutes, expressions, presence, members, social, activity]) Object.assign(controlRoutes, area.control(ctx));
profiles.register(ctx);
channelTools.register(ctx);
voiceMoves.register(ctx);
Object.assign(controlRoutes, profiles.control(ctx));
notificationPrefs.register(ctx);
Object.assign(controlRoutes, notificationPrefs.control(ctx));
notifications.register(ctx);
Object.assign(controlRoutes, notifications.control(ctx));
pushes.register(ctx);
Object.assign(controlRoutes, pushes.control(ctx));
security.register(ctx);
Object.assign(controlRoutes, security.control(ctx));
account.register(ctx);
Object.assign(controlRoutes, account.control(ctx));
channelView.register(ctx);
Object.assign(controlRoutes, channelView.control(ctx));
integrations.register(ctx);
Object.assign(controlRoutes, integrations.control(ctx));
playInvites.register(ctx);
Object.assign(controlRoutes, playInvites.control(ctx));

ctx.listen(rest, PORTS.rest);
ctx.listen(gatewayHttp, PORTS.gateway);
ctx.listen(controlServer, PORTS.control);
await Promise.all(listening);
console.log(`demo account: ${DEMO.email} / password: ${DEMO.password}`);
console.log(`join a server that screens its members with the invite code ${SCREENING_INVITE} (Ivan, ivan@corvel.test / ivan-plays-3, approves)`);
console.log("open a channel with Ctrl+K: #general (Demo HQ) talks and has pins, #archive holds 10,000 messages; /saved-messages lists the demo account's bookmarks");
console.log("Demo HQ has 30 emoji and 5 stickers; GIF and sticker searches answer from a small library (try cat, dance, party)");
if (live) console.log("Crowded Plaza's member list holds 10,000 people, 2,000 of them online");
console.log("/notifications lists the demo account's week of mentions, replies and friend requests; #announcements in Bob's Den is muted");
console.log(`platform ready rest=${PORTS.rest} gateway=${PORTS.gateway} control=${PORTS.control}`);
const stop = () => {
  ctx.io.close();
  for (const s of [rest, controlServer]) s.close();
  process.exit(0);
};
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
