// The loopback HTTPS update server (tests/updater-server/server.py) on the port baked into
// test builds.
import { mkdir, writeFile } from 'node:fs/promises';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitFor } from './env.mjs';
import { PORTS } from '../../platform/ports.mjs';
import { signedFiles } from '../../platform/routes/integrations.mjs';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const SERVER = join(repo, 'tests/updater-server/server.py');
export const CERT = join(repo, 'tests/updater-server/server-cert.pem');
export const KEY = join(repo, 'tests/updater-server/server-key.pem');
export const UPDATE_KEY = join(repo, 'tests/keys/updater.key');
export const MANIFEST = '/update/stable/linux-x86_64.json';

/** Starts the server serving from `root`. */
export async function startServer(desk, root) {
  await mkdir(root, { recursive: true });
  const p = desk.spawn('python3', [SERVER, '--root', root, '--cert', CERT, '--key', KEY, '--port', String(PORTS.update)], {
    name: 'update-server',
  });
  await waitFor(() => p.stdout.startsWith(`PORT ${PORTS.update}\n`) || (!p.running && Promise.reject(new Error(p.stderr))), {
    what: 'the update server',
  });
  return p;
}

/**
 * The integration registry on this server, as the platform serves it elsewhere: writes the
 * signed files under `root` and returns their routes, readable by the app's pages.
 */
export async function registryRoutes(root) {
  const routes = {};
  for (const [path, text] of Object.entries(signedFiles())) {
    const file = join('integrations', path);
    await mkdir(dirname(join(root, file)), { recursive: true });
    await writeFile(join(root, file), text);
    routes[`/integrations/${path}`] = { file, headers: { 'Access-Control-Allow-Origin': 'app://localhost' } };
  }
  return routes;
}
