// The integration registry: the list of supported games and their modules, each with a
// signature file made at start with minisign and the test integration key. Served under
// /integrations on the REST listener and, with --update-listener, over https on the test
// build's update address (the program's web view trusts that certificate in test builds).
import { createServer } from "node:https";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { rawAnswer } from "../raw.mjs";
import { PORTS } from "../ports.mjs";

const repo = resolve(import.meta.dirname, "../../..");
const KEY = join(repo, "tests/keys/integration.key");
const CERT = join(repo, "tests/updater-server/server-cert.pem");
const CERT_KEY = join(repo, "tests/updater-server/server-key.pem");
// Non-ASCII on purpose: the client must hand the host the signature's UTF-8 text unchanged.
const TRUSTED_COMMENT = "Corvel test registry — für Spieler ✓";

// The detected game's own ids (its app id, icon and cover) are those the art routes serve.
export const GAME = { id: "ridgeline", name: "Ridgeline Tactics", steamAppId: "3141590", version: "1.0.0", appId: "1109876543", iconHash: "ridgeline-icon", coverHash: "ridgeline-cover" };
const MODULE_PATH = `modules/${GAME.id}-${GAME.version}.js`;

const receiver = {
  type: "valve-gsi",
  cfgDir: "game/cfg",
  blocks: ["provider", "map", "round", "player_id", "player_state"],
  throttle: 0.5,
  buffer: 0.1,
  heartbeat: 30,
  timeout: 5,
};

export const REGISTRY = {
  integrations: [
    {
      id: GAME.id,
      version: GAME.version,
      name: GAME.name,
      module: MODULE_PATH,
      minAppVersion: "1.0.0",
      receiver,
      match: { steamAppIds: [GAME.steamAppId] },
      features: [
        { id: "status", default: true },
        { id: "recaps", default: true },
        { id: "squad", default: false },
        { id: "spectate", default: false, title: "Spectator tips", description: "Hints while you watch a teammate." },
      ],
    },
    // Not for this client yet.
    { id: "ridgeline-next", version: "2.0.0", name: "Ridgeline Tactics 2", module: "modules/ridgeline-next-2.0.0.js", minAppVersion: "9.0.0", receiver, match: { steamAppIds: ["3141591"] }, features: [] },
    // A feed this client does not speak.
    { id: "harbor", version: "1.0.0", name: "Harbor Lights", module: "modules/harbor-1.0.0.js", receiver: { ...receiver, type: "harbor-feed" }, match: { steamAppIds: ["2718280"] }, features: [] },
  ],
};

// The game's reports in, match events out. `events` hands a list through as it is, so tests
// can send what a faulty module would.
const MODULE = `// ${GAME.name}: game-state reports to match events.
var CorvelIntegration = {
  onPayload: function (report) {
    if (report && Array.isArray(report.events)) return report.events;
    var out = [];
    var map = report && report.map;
    if (map && typeof map.name === "string") out.push({ type: "matchStart", map: map.name, mode: String(map.mode || "casual") });
    if (map && map.team_ct) out.push({ type: "status", details: map.name + " " + map.team_ct.score + " : " + map.team_t.score, state: "Round " + (map.round || 0) });
    return out;
  },
};
`;

function sign(dir, name, text) {
  const file = join(dir, name.replaceAll("/", "_"));
  writeFileSync(file, text);
  execFileSync("minisign", ["-S", "-q", "-s", KEY, "-m", file, "-t", TRUSTED_COMMENT], { stdio: ["pipe", "ignore", "inherit"], input: "" });
  // A signature file is the base64 of minisign's signature text.
  return readFileSync(`${file}.minisig`).toString("base64");
}

/** Path under the registry base → text: the list, the module and their signature files. */
export function signedFiles() {
  const dir = mkdtempSync(join(tmpdir(), "corvel-registry-"));
  try {
    const files = {};
    const add = (name, text) => {
      files[name] = text;
      files[`${name}.sig`] = `${sign(dir, name, text)}\n`;
    };
    add("index.json", `${JSON.stringify(REGISTRY, null, 2)}\n`);
    add(MODULE_PATH, MODULE);
    return files;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function state(ctx) {
  // Per file: "tamper" (one character changed after signing), "withhold" (503), "drop" (the connection is cut).
  ctx.model.integrations ??= { faults: {} };
  return ctx.model.integrations;
}

export function register(ctx) {
  const files = signedFiles();
  ctx.integrationFiles = files;
  const answer = ({ res, params }, name) => {
    const text = files[name];
    if (text === undefined) return { status: 404, body: { error: "Not found" } };
    const fault = state(ctx).faults[name];
    if (fault === "drop") return void res.destroy();
    if (fault === "withhold") return rawAnswer("text/plain", "unavailable", 503);
    const body = fault === "tamper" ? text.replace("Ridgeline", "Ridgelime") : text;
    const type = name.endsWith(".json") ? "application/json" : name.endsWith(".js") ? "text/javascript" : "text/plain";
    return rawAnswer(`${type}; charset=utf-8`, body);
  };
  ctx.app.get("/integrations/:file", (r) => answer(r, r.params.file));
  ctx.app.get("/integrations/modules/:file", (r) => answer(r, `modules/${r.params.file}`));

  if (ctx.updateListener) {
    // The update check of a make-run build finds nothing newer than what runs.
    ctx.app.get("/update/stable/linux-x86_64.json", () => ({ version: "0.0.0", notes: "", pub_date: "2026-12-01T12:00:00Z", platforms: {} }));
    const server = createServer({ cert: readFileSync(CERT), key: readFileSync(CERT_KEY) }, (req, res) => ctx.restServer.emit("request", req, res));
    ctx.listen(server, PORTS.update);
    ctx.closers ??= [];
    ctx.closers.push(() => server.close());
  }
}

export function control(ctx) {
  return {
    // { file, fault }: fault "tamper", "withhold", "drop", or null to serve it again.
    "POST /integrations/fault": (body) => {
      const faults = state(ctx).faults;
      if (body?.fault) faults[body.file] = body.fault;
      else delete faults[body?.file];
      return { ok: true };
    },
    "GET /integrations/files": () => ({ registry: REGISTRY, game: GAME, module: MODULE_PATH, files: ctx.integrationFiles }),
  };
}
