// The test addresses, written only here. The test platform takes a block of ports counted from
// its REST port; the local update server (tests/updater-server) has a port of its own. Test
// builds are configured with these addresses, the platform listens on them, and every harness
// and bench reaches them through this module.
//
// CORVEL_E2E_PLATFORM_PORT moves the platform's block and CORVEL_E2E_UPDATE_PORT the update
// server's port, so that two checkouts can test side by side. A build must be made for the
// moved addresses: scripts/configure and the browser tests' build read them here too.
//
// Shell scripts: `node tests/platform/ports.mjs --shell` prints the build settings as
// NAME=value lines.
import { realpathSync } from "node:fs";

export const HOST = "127.0.0.1";

function portSetting(name, fallback, room) {
  const text = process.env[name] ?? fallback;
  const port = Number(text);
  if (!/^\d+$/.test(text) || port < 1024 || port + room > 65535) {
    throw new Error(`${name} must be a port from 1024 that leaves room for ${room} more: ${text}`);
  }
  return port;
}

const start = portSetting("CORVEL_E2E_PLATFORM_PORT", "4600", 9);

export const PORTS = {
  rest: start, // REST, and the control API under /__control
  gateway: start + 1, // Socket.IO
  alternate: start + 2, // a second backend of the same platform: the browser build's alternate
  stray: start + 3, // the platform leaves it free: a browser test's mirror nothing may reach
  trace: start + 4, // the connectivity checks' stand-ins
  empty: start + 5,
  tls: start + 6, // https for the named test hosts
  control: start + 9,
  update: portSetting("CORVEL_E2E_UPDATE_PORT", "4610", 0), // the local update server that test builds ask for updates
};

/** Every port of the platform's block, the free one included. */
export const PLATFORM_PORTS = Object.entries(PORTS)
  .filter(([name]) => name !== "update")
  .map(([, port]) => port);

/** The ports the platform itself listens on. */
export const LISTENING = PLATFORM_PORTS.filter((port) => port !== PORTS.stray);

const http = (port) => `http://${HOST}:${port}`;

export const URLS = {
  rest: http(PORTS.rest),
  gateway: http(PORTS.gateway),
  alternate: http(PORTS.alternate),
  stray: http(PORTS.stray),
  trace: http(PORTS.trace),
  empty: http(PORTS.empty),
  control: http(PORTS.control),
  update: `https://${HOST}:${PORTS.update}`,
};

/** The addresses as the builds' settings name them (CMake cache variables, Vite's environment). */
export const SETTINGS = {
  CORVEL_API_URL: URLS.rest,
  CORVEL_ALTERNATE_API_URLS: URLS.alternate,
  CORVEL_GATEWAY_URL: URLS.gateway,
  CORVEL_APP_URL: URLS.rest,
  // Stand-ins the platform serves: the preview site, the terms page, the captcha widget.
  CORVEL_PREVIEW_URL: `${URLS.rest}/preview`,
  CORVEL_TERMS_URL: `${URLS.rest}/terms`,
  CORVEL_CAPTCHA_SCRIPT_URL: `${URLS.rest}/captcha/widget.js`,
  CORVEL_CONNECTIVITY_TRACE_URL: `${URLS.trace}/cdn-cgi/trace`,
  CORVEL_CONNECTIVITY_EMPTY_URL: `${URLS.empty}/generate_204`,
  CORVEL_COOKIE_DOMAIN: HOST,
  CORVEL_UPDATE_URL: URLS.update,
  CORVEL_DOWNLOADS_URL: `${URLS.rest}/download`,
};

// Two uses of one port would surface only as a listener failing to start, far from the cause.
if (new Set(Object.values(PORTS)).size !== Object.keys(PORTS).length) {
  throw new Error(`the test ports overlap: ${JSON.stringify(PORTS)}`);
}

if (process.argv[1] && realpathSync(process.argv[1]) === import.meta.filename) {
  if (process.argv[2] !== "--shell") {
    process.stderr.write("usage: node tests/platform/ports.mjs --shell\n");
    process.exit(2);
  }
  for (const [name, value] of Object.entries(SETTINGS)) process.stdout.write(`${name}=${value}\n`);
}
