// A second backend of the same platform (a built-in alternate of the test build), the two
// connectivity-check stand-ins, and per-test control of each backend's status document and
// latency.
import { createServer } from "node:http";
import { PORTS, URLS } from "../ports.mjs";

const TAG = "backends";

function cfg(ctx) {
  ctx.model.backends ??= { primary: {}, alternate: {}, connectivity: "up" };
  return ctx.model.backends;
}

function statusDoc(ctx, base, which) {
  const c = cfg(ctx)[which];
  return {
    status: c.status ?? ctx.model.status?.status ?? "ok",
    backendUrl: base,
    alternateBackendUrls: c.announce ?? [],
    checks: ctx.model.status?.checks ?? {},
  };
}

function corsHeaders(req) {
  const origin = req.headers.origin;
  if (origin !== "app://localhost" && !/^http:\/\/127\.0\.0\.1:\d+$/.test(origin ?? "")) return {};
  return {
    "Access-Control-Allow-Origin": origin,
    Vary: "Origin",
    "Access-Control-Allow-Headers": "Authorization, Content-Type",
    "Access-Control-Allow-Methods": "GET, POST, PUT, PATCH, DELETE, OPTIONS",
    "Access-Control-Allow-Credentials": "true",
  };
}

export function register(ctx) {
  const primaryBase = URLS.rest;
  const alternateBase = URLS.alternate;

  // The alternate answers its own status document and serves everything else from the
  // same platform, as a mirror would.
  const alternate = createServer(async (req, res) => {
    const url = new URL(req.url, alternateBase);
    if (url.pathname === "/api/status" && req.method === "GET") {
      const c = cfg(ctx).alternate;
      ctx.control.requests.push({ method: "GET", route: "/alternate/api/status", query: {}, body: {}, headers: req.headers, at: Date.now() });
      if (c.delayMs) await new Promise((r) => setTimeout(r, c.delayMs));
      res.writeHead(c.down ? 503 : 200, { "Content-Type": "application/json", "Cache-Control": "no-store", ...corsHeaders(req) });
      return void res.end(JSON.stringify(c.down ? { success: false, error: "HTTP 503" } : statusDoc(ctx, alternateBase, "alternate")));
    }
    const chunks = [];
    for await (const ch of req) chunks.push(ch);
    const upstream = await fetch(primaryBase + req.url, {
      method: req.method,
      headers: Object.fromEntries(Object.entries(req.headers).filter(([k]) => k !== "host" && k !== "content-length")),
      body: chunks.length ? Buffer.concat(chunks) : undefined,
    });
    res.writeHead(upstream.status, Object.fromEntries(upstream.headers));
    res.end(Buffer.from(await upstream.arrayBuffer()));
  });
  ctx.listen(alternate, PORTS.alternate);

  const standIn = (status, text) =>
    createServer((req, res) => {
      if (cfg(ctx).connectivity === "down") return void req.socket.destroy();
      res.writeHead(status, { "Content-Type": "text/plain", "Cache-Control": "no-store" });
      res.end(text);
    });
  ctx.listen(standIn(200, "fl=1\nip=127.0.0.1\n"), PORTS.trace);
  ctx.listen(standIn(204, ""), PORTS.empty);
}

export function control(ctx) {
  const primaryBase = URLS.rest;
  return {
    // { primary?: {delayMs, status, announce, down}, alternate?: {...}, connectivity?: "up"|"down" }
    "POST /backends": (body) => {
      const c = cfg(ctx);
      if (body?.primary) c.primary = { ...c.primary, ...body.primary };
      if (body?.alternate) c.alternate = { ...c.alternate, ...body.alternate };
      if (body?.connectivity) c.connectivity = body.connectivity;
      // The primary's own status route is answered through a scenario.
      const list = ctx.control.scenarios;
      for (let i = list.length - 1; i >= 0; i--) if (list[i].tag === TAG) list.splice(i, 1);
      const p = c.primary;
      if (Object.keys(p).length > 0) {
        list.unshift({
          tag: TAG,
          times: -1,
          method: "GET",
          route: "/api/status",
          delayMs: p.delayMs ?? 0,
          status: p.down ? 503 : 200,
          body: p.down ? { success: false, error: "HTTP 503" } : statusDoc(ctx, primaryBase, "primary"),
        });
      }
      return { ok: true };
    },
  };
}
