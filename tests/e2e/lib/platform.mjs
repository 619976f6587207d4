// The test platform for end-to-end runs: started with its seeded world, ready once it says so.
import { spawn } from 'node:child_process';
import { resolve } from 'node:path';

const dir = resolve(import.meta.dirname, '../../platform');

/** `updateListener`: the platform also serves the integration registry on the test build's update address. */
export async function startPlatform({ updateListener = false } = {}) {
  const args = ['server.mjs', '--seed', 'fixtures/default.json', ...(updateListener ? ['--update-listener'] : [])];
  const child = spawn(process.execPath, args, { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  child.stderr.on('data', (d) => (out += d));
  await new Promise((ok, fail) => {
    const timer = setTimeout(() => fail(new Error(`the test platform did not get ready: ${out}`)), 15_000);
    child.stdout.on('data', () => out.includes('platform ready') && (clearTimeout(timer), ok()));
    child.once('exit', (code) => (clearTimeout(timer), fail(new Error(`the test platform exited with ${code}: ${out}`))));
  });
  return {
    output: () => out,
    stop: () => new Promise((ok) => (child.exitCode !== null ? ok() : (child.once('exit', ok), child.kill()))),
  };
}
