// The loopback HTTPS update server (tests/updater-server/server.py) on the port baked into
// test builds.
import { mkdir, writeFile, readFile, rename, rm, copyFile, chmod } from 'node:fs/promises';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitFor, run } from './env.mjs';
import { selfInstallingBin } from './corvel.mjs';
import { PORTS, URLS } from '../../platform/ports.mjs';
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

/** Replaces the server's routes at once; the registry's stay, since this server owns the update address. */
export async function setRoutes(root, routes) {
  await writeFile(join(root, 'routes.json.part'), JSON.stringify({ ...(await registryRoutes(root)), ...routes }));
  await rename(join(root, 'routes.json.part'), join(root, 'routes.json'));
}

/** Offers `version`; with `pkg`, signs it with the update key and serves it too. */
export async function offer(root, version, { pkg, manifestRoute = {} } = {}) {
  const manifest = { version, notes: `Release ${version}`, pub_date: '2026-12-01T12:00:00Z', platforms: {} };
  if (pkg !== undefined) {
    const file = join(root, 'pkg.bin');
    await writeFile(file, pkg);
    await rm(`${file}.minisig`, { force: true });
    await run('minisign', ['-S', '-q', '-s', UPDATE_KEY, '-m', file, '-t', `version:${version}`], {
      env: { PATH: process.env.PATH },
    });
    const sig = await readFile(`${file}.minisig`);
    manifest.platforms['linux-x86_64'] = { url: `${URLS.update}/pkg.bin`, signature: sig.toString('base64') };
  } else {
    manifest.platforms['linux-x86_64'] = { url: `${URLS.update}/none.bin`, signature: '' };
  }
  await writeFile(join(root, 'manifest.json'), JSON.stringify(manifest));
  await setRoutes(root, { [MANIFEST]: { file: 'manifest.json', ...manifestRoute }, '/pkg.bin': { file: 'pkg.bin' } });
}

/** A copy of the program standing in as the AppImage, with a mode of its own. */
export async function appImage(desk) {
  const folder = join(desk.root, 'apps');
  await mkdir(folder, { recursive: true });
  const file = join(folder, 'Corvel.AppImage');
  await copyFile(await selfInstallingBin(desk), file);
  await chmod(file, 0o750);
  return file;
}
