// An https listener for the test build's named hosts: a certificate made at start for
// a few `.test` names (the browser tests map them to 127.0.0.1), serving the same REST routes.
import { createServer } from "node:https";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PORTS } from "../ports.mjs";

export const TLS_HOSTS = ["api.corvel.test", "mirror.corvel.test", "cdn.corvel.test"];

function makeCertificate() {
  const dir = mkdtempSync(join(tmpdir(), "corvel-platform-tls-"));
  try {
    const key = join(dir, "key.pem");
    const cert = join(dir, "cert.pem");
    execFileSync("openssl", [
      "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
      "-keyout", key, "-out", cert, "-subj", `/CN=${TLS_HOSTS[0]}`,
      "-addext", `subjectAltName=${TLS_HOSTS.map((h) => `DNS:${h}`).join(",")},IP:127.0.0.1`,
    ], { stdio: "ignore" });
    return { key: readFileSync(key), cert: readFileSync(cert) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export function register(ctx) {
  const credentials = makeCertificate();
  ctx.tls = { port: PORTS.tls, hosts: TLS_HOSTS, cert: credentials.cert.toString() };
  // Requests are handed to the REST listener, so every route answers here too.
  const server = createServer(credentials, (req, res) => ctx.restServer.emit("request", req, res));
  ctx.listen(server, ctx.tls.port);
  ctx.closers ??= [];
  ctx.closers.push(() => server.close());
}

export function control(ctx) {
  // The certificate, for clients that must trust it.
  return { "GET /tls": () => ({ port: ctx.tls.port, hosts: ctx.tls.hosts, cert: ctx.tls.cert }) };
}
