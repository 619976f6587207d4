// One driven run of the real program with a fake Steam library in its HOME: the game-state
// integration commands, the GSI receiver's event reaching the page, signed packages,
// Steam launch through a recording opener and running-game detection of a real process.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile, readFile, copyFile, chmod, rm, stat, readdir } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { connect } from 'node:net';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DesktopEnv, waitFor, run } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import { invoke, invokeAll, signInThroughPage } from './lib/page.mjs';
import { startPlatform } from './lib/platform.mjs';
import { DEMO } from '../platform/fixtures/world.mjs';
import { PORTS, URLS } from '../platform/ports.mjs';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const INTEGRATION_KEY = join(repo, 'tests/keys/integration.key');
const OTHER_KEY = join(repo, 'tests/keys/integration-other.key');

const APP = '730';
const GAME_DIR = 'Counter-Strike Global Offensive';
const CFG_DIR = 'game/csgo/cfg';
const REQ = {
  integrationId: 'cs2',
  steamAppId: APP,
  cfgDir: CFG_DIR,
  blocks: ['provider', 'map', 'player_id'],
  throttle: 0.5,
  buffer: 0.1,
  heartbeat: 30,
  timeout: 5,
};
const NOT_INSTALLED = "The game isn't installed through Steam on this computer.";
const NO_CFG = "The game's config folder wasn't found. Try verifying the game files in Steam.";
const BAD_REQ = /^invalid args `req` for command `integration_install_gsi`: \S/;

/** Listens to `event` through the page's bridge; events land in window.__e2eEvents[event], emptied on each call. */
async function listen(event) {
  const host = window.__CORVEL_HOST__;
  window.__e2eEvents = window.__e2eEvents || {};
  const listening = event in window.__e2eEvents;
  window.__e2eEvents[event] = [];
  if (listening) return null; // one listener per event; its list starts afresh
  const id = host.__register(event, (e) => window.__e2eEvents[event].push(e));
  await host.invoke('plugin:event|listen', { event, handler: id });
  return id;
}

/** One request on its own connection, raw (fetch would upper-case a lower-case method); its status. */
const sendRaw = (port, method, path, body) =>
  new Promise((resolve, reject) => {
    const bytes = Buffer.from(body ?? '');
    const head = `${method} ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n${body === undefined ? '' : `Content-Length: ${bytes.length}\r\n`}\r\n`;
    const sock = connect(port, '127.0.0.1', () => sock.end(Buffer.concat([Buffer.from(head), bytes])));
    let got = '';
    sock.setTimeout(10_000, () => sock.destroy(new Error('no answer in 10 s')));
    sock.on('data', (d) => (got += d));
    sock.on('error', reject);
    sock.on('close', () => resolve(Number(/^HTTP\/1\.1 (\d{3}) /.exec(got)?.[1] ?? NaN)));
  });

describe('game and integration commands (one run)', { timeout: 300_000 }, () => {
  let desk;
  let app;
  let steam;
  let gameFolder;
  let cfgFolder;
  let stubLog;
  let work;

  before(
    async () => {
      desk = await DesktopEnv.create({ name: 'games' });
      work = join(desk.root, 'work');
      await mkdir(work);
      steam = join(desk.home, '.steam/steam');
      const apps = join(steam, 'steamapps');
      await mkdir(apps, { recursive: true });
      await writeFile(
        join(apps, 'libraryfolders.vdf'),
        `"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"${steam}"\n\t\t"apps"\n\t\t{\n\t\t\t"${APP}"\t\t"1"\n\t\t\t"440"\t\t"1"\n\t\t}\n\t}\n}\n`,
      );
      await writeFile(join(apps, `appmanifest_${APP}.acf`), `"AppState"\n{\n\t"appid"\t\t"${APP}"\n\t"installdir"\t\t"${GAME_DIR}"\n}\n`);
      // A listed game whose config folder is missing.
      await writeFile(join(apps, 'appmanifest_440.acf'), `"AppState"\n{\n\t"appid"\t\t"440"\n\t"installdir"\t\t"Team Fortress 2"\n}\n`);
      await mkdir(join(apps, 'common', 'Team Fortress 2'), { recursive: true });
      gameFolder = join(apps, 'common', GAME_DIR);
      cfgFolder = join(gameFolder, CFG_DIR);
      await mkdir(cfgFolder, { recursive: true });

      // An opener that records its arguments, first on the program's PATH.
      const stubs = join(desk.root, 'stubs');
      stubLog = join(desk.root, 'xdg-open.log');
      await mkdir(stubs);
      await writeFile(join(stubs, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >>'${stubLog}'\n`, { mode: 0o755 });

      app = await launchDriven(desk, corvelBin(), { env: { PATH: `${stubs}:${desk.vars.PATH}` } });
      await app.waitLoaded();
    },
    { timeout: 120_000 },
  );

  after(async () => {
    await app?.close();
    await desk?.teardown();
  });

  it('installs an integration, reports it, delivers a posted report to the page and uninstalls it', async () => {
    const cfgPath = join(cfgFolder, 'gamestate_integration_corvel_cs2.cfg');
    const r = await invoke(app, 'integration_install_gsi', { req: REQ });
    assert.ok(r.ok, `install refused: ${r.error}`);
    assert.deepEqual(Object.keys(r.value), ['cfgPath', 'port']);
    assert.equal(r.value.cfgPath, cfgPath);
    const { port } = r.value;
    assert.ok(Number.isInteger(port) && port > 0 && port < 65536);

    const text = await readFile(cfgPath, 'utf8');
    assert.ok(text.includes(`"http://127.0.0.1:${port}/gsi/cs2"`), text);
    const token = /"token"\s+"([^"]+)"/.exec(text)?.[1];
    assert.ok(token && token.length >= 32, `token in the file: ${text}`);
    assert.equal((await stat(cfgPath)).mode & 0o777, 0o600);

    const state = await waitFor(
      async () => {
        const s = await invoke(app, 'integrations_state');
        return s.ok && s.value.receiverRunning && s.value;
      },
      { timeoutMs: 10_000, what: 'receiverRunning' },
    );
    assert.deepEqual(Object.keys(state), ['port', 'receiverRunning', 'installed']);
    assert.deepEqual(state.installed, { cs2: { steamAppId: APP, cfgPath, cfgPresent: true } });
    const livePort = state.port;

    await app.wd.inPage(listen, 'integration://gsi');
    const report = { provider: { name: 'Counter-Strike 2', appid: 730 }, auth: { token }, map: { name: 'de_dust2' } };
    const post = (body, id = 'cs2') =>
      fetch(`http://127.0.0.1:${livePort}/gsi/${id}`, {
        method: 'POST',
        body: JSON.stringify(body),
        headers: { 'content-type': 'application/json' },
        signal: AbortSignal.timeout(10_000),
      }).then((res) => res.status);
    // Refused reports reach nobody.
    assert.equal(await post({ ...report, auth: { token: `${token}x` } }), 401);
    assert.equal(await post(report, 'other'), 404);
    assert.equal(await post(report), 200);
    const events = await waitFor(
      async () => {
        const got = await app.wd.inPage(() => (window.__e2eEvents || {})['integration://gsi'] || []);
        return got.length && got;
      },
      { timeoutMs: 10_000, what: 'integration://gsi in the page' },
    );
    assert.equal(events.length, 1, JSON.stringify(events));
    assert.equal(events[0].event, 'integration://gsi');
    assert.deepEqual(events[0].payload, {
      integrationId: 'cs2',
      payload: { map: { name: 'de_dust2' }, provider: { appid: 730, name: 'Counter-Strike 2' } },
    });

    const u = await invoke(app, 'integration_uninstall_gsi', { integrationId: 'cs2' });
    assert.deepEqual(u, { ok: true, value: null });
    assert.equal(existsSync(cfgPath), false, 'the game-state file is gone');
    const after = await invoke(app, 'integrations_state');
    assert.deepEqual(after.value.installed, {});
    assert.equal(after.value.receiverRunning, true, 'the receiver stays up');
  });

  it('answers refused reports with their statuses and sends the page nothing for them', async () => {
    const r = await invoke(app, 'integration_install_gsi', { req: { ...REQ, integrationId: 'probe' } });
    assert.ok(r.ok, r.error);
    const cfgPath = r.value.cfgPath;
    const token = /"token"\s+"([^"]+)"/.exec(await readFile(cfgPath, 'utf8'))[1];
    const port = (await invoke(app, 'integrations_state')).value.port;
    await app.wd.inPage(listen, 'integration://gsi');
    const send = (method, path, body) => sendRaw(port, method, path, body);
    const table = [
      ['GET', '/gsi/probe', undefined, 405],
      ['post', '/gsi/probe', JSON.stringify({ auth: { token } }), 405],
      ['POST', '/gsi', JSON.stringify({ auth: { token } }), 404],
      ['POST', '/GSI/probe', JSON.stringify({ auth: { token } }), 404],
      ['POST', '/gsi/probe', undefined, 400],
      ['POST', '/gsi/probe', '{"auth":', 400],
      ['POST', '/gsi/probe', '[1]', 401],
      ['POST', '/gsi/probe', JSON.stringify({ map: {} }), 401],
      ['POST', '/gsi/probe', JSON.stringify({ auth: { token: token.toUpperCase() === token ? `${token}x` : token.toUpperCase() } }), 401],
      ['POST', '/gsi/probe', JSON.stringify({ auth: { token: 1 } }), 401],
    ];
    for (const [method, path, body, status] of table) {
      assert.equal(await send(method, path, body), status, `${method} ${path} ${body}`);
    }
    // One accepted report afterwards: it is the only event, nested "auth" kept.
    assert.equal(await send('POST', '/gsi/probe/', JSON.stringify({ auth: { token }, player: { auth: 'kept' } })), 200);
    const events = await waitFor(
      async () => {
        const got = await app.wd.inPage(() => window.__e2eEvents['integration://gsi']);
        return got.length && got;
      },
      { what: 'the accepted report in the page' },
    );
    assert.deepEqual(events.map((e) => e.payload), [{ integrationId: 'probe', payload: { player: { auth: 'kept' } } }]);

    // A file the user deleted shows as absent; uninstalling still answers null.
    await rm(cfgPath);
    assert.deepEqual((await invoke(app, 'integrations_state')).value.installed.probe, {
      steamAppId: APP,
      cfgPath,
      cfgPresent: false,
    });
    const un = await invokeAll(app, [
      ['integration_uninstall_gsi', { integrationId: 'probe' }],
      ['integration_uninstall_gsi', { integrationId: 'never-installed' }],
      ['integration_uninstall_gsi', { integrationId: 'Bad' }],
      ['integration_uninstall_gsi', { integrationId: '_x' }],
      ['integration_uninstall_gsi', {}],
    ]);
    assert.deepEqual(un.slice(0, 4), [
      { ok: true, value: null },
      { ok: true, value: null },
      { ok: false, error: 'Invalid integration id.' },
      { ok: false, error: 'Invalid integration id.' },
    ]);
    assert.deepEqual(un[4], { ok: false, error: 'command integration_uninstall_gsi missing required key integrationId' });
    assert.equal((await invoke(app, 'integrations_state')).value.installed.probe, undefined);
  });

  it('delivers a flood of accepted reports from several connections whole and in order, and keeps answering bridge calls', async () => {
    const r = await invoke(app, 'integration_install_gsi', { req: { ...REQ, integrationId: 'flood' } });
    assert.ok(r.ok, r.error);
    const token = /"token"\s+"([^"]+)"/.exec(await readFile(r.value.cfgPath, 'utf8'))[1];
    const port = (await invoke(app, 'integrations_state')).value.port;
    // The page keeps only each event's connection and sequence number.
    await app.wd.inPage(async () => {
      const host = window.__CORVEL_HOST__;
      window.__flood = [];
      const id = host.__register('integration://gsi', (e) => window.__flood.push([e.payload.payload.c, e.payload.payload.s]));
      await host.invoke('plugin:event|listen', { event: 'integration://gsi', handler: id });
    });

    // One keep-alive connection posting report after report until `until`; its statuses in order.
    const poster = (c, until) =>
      new Promise((resolve, reject) => {
        const statuses = [];
        const sock = connect(port, '127.0.0.1');
        let got = '';
        const next = () => {
          if (Date.now() >= until) return sock.end();
          const body = Buffer.from(JSON.stringify({ auth: { token }, c, s: statuses.length, map: { round: 1 } }));
          sock.write(`POST /gsi/flood HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: ${body.length}\r\n\r\n`);
          sock.write(body);
        };
        sock.setTimeout(30_000, () => sock.destroy(new Error(`connection ${c}: no answer in 30 s`)));
        sock.on('connect', next);
        sock.on('data', (d) => {
          got += d;
          for (let end = got.indexOf('\r\n\r\n'); end >= 0; end = got.indexOf('\r\n\r\n')) {
            statuses.push(Number(/^HTTP\/1\.1 (\d{3}) /.exec(got)?.[1] ?? NaN));
            got = got.slice(end + 4);
            next();
          }
        });
        sock.on('error', reject);
        sock.on('close', () => resolve(statuses));
      });
    const CONNECTIONS = 6;
    const until = Date.now() + 4000;
    const flood = Promise.all(Array.from({ length: CONNECTIONS }, (_, c) => poster(c, until)));
    const calls = [];
    while (Date.now() < until) {
      calls.push(invoke(app, 'integrations_state'));
      await new Promise((res) => setTimeout(res, 100));
    }
    const statuses = await flood;
    const answers = await Promise.all(calls);
    assert.ok(answers.length > 0 && answers.every((a) => a.ok && a.value.receiverRunning), JSON.stringify(answers.find((a) => !a.ok)));

    for (const [c, list] of statuses.entries()) {
      assert.ok(list.length > 0 && list.every((st) => st === 200), `connection ${c}: ${[...new Set(list)]}`);
    }
    const total = statuses.reduce((n, list) => n + list.length, 0);
    const events = await waitFor(
      async () => {
        const got = await app.wd.inPage(() => window.__flood);
        return got.length >= total && got;
      },
      { timeoutMs: 60_000, what: `${total} integration://gsi events in the page` },
    );
    assert.equal(events.length, total);
    for (let c = 0; c < CONNECTIONS; c++) {
      const seen = events.filter(([from]) => from === c).map(([, seq]) => seq);
      assert.deepEqual(seen, Array.from({ length: statuses[c].length }, (_, i) => i), `connection ${c} in order`);
    }
    assert.deepEqual(await invoke(app, 'integration_uninstall_gsi', { integrationId: 'flood' }), { ok: true, value: null });
  });

  it('hands large reports to the page exactly as posted, whether their batch is packed or not', async () => {
    const r = await invoke(app, 'integration_install_gsi', { req: { ...REQ, integrationId: 'large' } });
    assert.ok(r.ok, r.error);
    const token = /"token"\s+"([^"]+)"/.exec(await readFile(r.value.cfgPath, 'utf8'))[1];
    const port = (await invoke(app, 'integrations_state')).value.port;
    await app.wd.inPage(listen, 'integration://gsi');
    let seed = 7;
    const random = (n) => {
      let out = '';
      for (let i = 0; i < n; i++) {
        seed = (seed * 1103515245 + 12345) % 2 ** 31;
        out += String.fromCharCode(33 + (seed % 94));
      }
      return out;
    };
    // Each report is a batch of its own, larger than what goes unpacked.
    const payloads = [
      { run: 'a'.repeat(60_000) }, // one long, overlapping back-reference
      { noise: random(3000), tail: 'xyz'.repeat(2000) }, // a long literal run, then repeats
      { words: Array.from({ length: 400 }, (_, i) => `héllo wörld 😀 中文 ${i}`) },
      { items: Array.from({ length: 300 }, (_, i) => ({ round: i % 30, name: 'player', money: (i * 131) % 16001 })) },
      { noise: random(6000) }, // hardly compressible: goes as it is
    ];
    for (const payload of payloads) {
      assert.equal(await sendRaw(port, 'POST', '/gsi/large', JSON.stringify({ auth: { token }, ...payload })), 200);
    }
    const events = await waitFor(
      async () => {
        const got = await app.wd.inPage(() => window.__e2eEvents['integration://gsi']);
        return got.length >= payloads.length && got;
      },
      { what: 'the large reports in the page' },
    );
    assert.deepEqual(
      events.map((e) => e.payload),
      payloads.map((payload) => ({ integrationId: 'large', payload })),
    );
    assert.deepEqual(await invoke(app, 'integration_uninstall_gsi', { integrationId: 'large' }), { ok: true, value: null });
  });

  it('refuses bad install requests with their texts and writes nothing', async () => {
    const table = [
      [{ integrationId: 'Cs2' }, 'Invalid integration id.'],
      [{ integrationId: '-cs2' }, 'Invalid integration id.'],
      [{ integrationId: 'a'.repeat(33) }, 'Invalid integration id.'],
      [{ integrationId: '' }, 'Invalid integration id.'],
      [{ integrationId: 'Bad', steamAppId: 'x' }, 'Invalid integration id.'],
      [{ steamAppId: '' }, 'Invalid Steam app id.'],
      [{ steamAppId: '12a' }, 'Invalid Steam app id.'],
      [{ steamAppId: '1'.repeat(13) }, 'Invalid Steam app id.'],
      [{ cfgDir: '../cfg' }, 'Invalid config folder.'],
      [{ cfgDir: './cfg' }, 'Invalid config folder.'],
      [{ cfgDir: '/etc' }, 'Invalid config folder.'],
      [{ cfgDir: '' }, 'Invalid config folder.'],
      [{ blocks: [] }, 'Invalid data blocks.'],
      [{ blocks: ['map2'] }, 'Invalid data blocks.'],
      [{ blocks: ['Map'] }, 'Invalid data blocks.'],
      [{ blocks: Array(17).fill('map') }, 'Invalid data blocks.'],
      [{ steamAppId: '999999' }, NOT_INSTALLED],
      [{ steamAppId: '440' }, NO_CFG],
      [{ cfgDir: 'game/csgo/missing' }, NO_CFG],
    ];
    const before = await invoke(app, 'integrations_state');
    const got = await invokeAll(
      app,
      table.map(([change]) => ['integration_install_gsi', { req: { ...REQ, ...change } }]),
    );
    got.forEach((r, i) => assert.deepEqual(r, { ok: false, error: table[i][1] }, JSON.stringify(table[i][0])));
    assert.deepEqual((await invoke(app, 'integrations_state')).value.installed, before.value.installed);
    assert.equal(existsSync(join(cfgFolder, 'gamestate_integration_corvel_cs2.cfg')), false);
  });

  it('rejects a req that cannot be read before the command runs', async () => {
    const noBlocks = { ...REQ };
    delete noBlocks.blocks;
    const table = [
      [{}, 'command integration_install_gsi missing required key req'],
      [{ req: null }, BAD_REQ],
      [{ req: 'cs2' }, BAD_REQ],
      [{ req: noBlocks }, BAD_REQ],
      [{ req: { ...REQ, steamAppId: 730 } }, BAD_REQ],
      [{ req: { ...REQ, throttle: '0.5' } }, BAD_REQ],
      [{ req: { ...REQ, blocks: 'map' } }, BAD_REQ],
    ];
    const got = await invokeAll(app, table.map(([a]) => ['integration_install_gsi', a]));
    got.forEach((r, i) => {
      assert.equal(r.ok, false, JSON.stringify(table[i][0]));
      if (typeof table[i][1] === 'string') assert.equal(r.error, table[i][1]);
      else assert.match(r.error, table[i][1]);
    });
  });

  it('verifies signatures made with the integration key', async () => {
    const content = 'export default { name: "cs2" };\n';
    const file = join(work, 'module.js');
    await writeFile(file, content);
    const sign = async (key, extra = []) => {
      await rm(`${file}.minisig`, { force: true });
      await run('minisign', ['-S', '-q', '-s', key, '-m', file, ...extra], { env: { PATH: process.env.PATH } });
      return readFile(`${file}.minisig`, 'utf8');
    };
    const prehashed = await sign(INTEGRATION_KEY);
    const legacy = await sign(INTEGRATION_KEY, ['-l']);
    const other = await sign(OTHER_KEY);
    const table = [
      [content, prehashed, true],
      [content, legacy, true],
      [`${content} `, prehashed, false],
      [content.replace('cs2', 'cs3'), legacy, false],
      [content, other, false],
      [content, '', false],
      [content, 'not a signature', false],
    ];
    const got = await invokeAll(app, table.map(([c, s]) => ['integration_verify', { content: c, signature: s }]));
    got.forEach((r, i) => assert.deepEqual(r, { ok: true, value: table[i][2] }, `case ${i}`));
  });

  it('locates a Steam game by its app id', async () => {
    const table = [
      [APP, gameFolder],
      ['440', join(steam, 'steamapps/common/Team Fortress 2')],
      ['999999', null],
      ['abc', null],
      ['1'.repeat(13), null],
    ];
    const got = await invokeAll(app, table.map(([id]) => ['integration_locate_game', { steamAppId: id }]));
    got.forEach((r, i) => assert.deepEqual(r, { ok: true, value: table[i][1] }, table[i][0]));
  });

  it('launches Steam apps through the opener and refuses malformed ids without calling it', async () => {
    const bad = ['', '12345678901', '12a', ' 1', '１２'];
    const got = await invokeAll(app, bad.map((id) => ['launch_steam_app', { steamAppId: id }]));
    got.forEach((r, i) => assert.deepEqual(r, { ok: false, error: 'invalid steam app id' }, JSON.stringify(bad[i])));
    assert.deepEqual(await invoke(app, 'launch_steam_app', { steamAppId: '12345' }), { ok: true, value: null });
    const log = await waitFor(() => readFile(stubLog, 'utf8').catch(() => ''), { what: 'the opener to record its call' });
    assert.equal(log, 'steam://run/12345\n');
  });

  it('reports running games once each, with their six keys, and not after they end', async () => {
    const common = join(steam, 'steamapps/common');
    /** Copies `from` to `rel` under the library's common folder (or to an absolute path). */
    const place = async (from, rel) => {
      const exe = rel.startsWith('/') ? rel : join(common, rel);
      await mkdir(dirname(exe), { recursive: true });
      await copyFile(from, exe);
      await chmod(exe, 0o755);
      return exe;
    };
    const game = (name, exeName, id, steamAppId) => ({ name, exe_name: exeName, id, icon: null, cover: null, steam_app_id: steamAppId });
    const table = [
      {
        what: 'a native game under its path pattern',
        start: async () => desk.spawn(await place('/bin/sleep', 'Factorio/bin/x64/factorio'), ['300']),
        expect: game('Factorio', 'factorio', '1200000000000000017', '427520'),
      },
      {
        what: 'a game with several threads, reported once',
        start: async () =>
          desk.spawn(await place('/usr/bin/python3', 'dota 2 beta/game/bin/linuxsteamrt64/dota2'), [
            '-c',
            'import threading, time\nfor _ in range(4): threading.Thread(target=time.sleep, args=(300,), daemon=True).start()\ntime.sleep(300)',
          ]),
        expect: game('Dota 2', 'dota2', '1200000000000000002', '570'),
      },
      {
        what: 'a Windows program named by its command line (exe_name is the kernel name)',
        start: async () =>
          desk.spawn('bash', ['-c', 'exec -a "C:\\Games\\ELDEN RING\\Game\\eldenring.exe" sleep 300']),
        expect: game('Elden Ring', 'sleep', '100000000000000010', '1245620'),
      },
      {
        what: 'a short name with only a path pattern, outside its game folder',
        start: async () => desk.spawn(await place('/bin/sleep', join(desk.root, 'elsewhere/cs2')), ['300']),
        absent: '1200000000000000001',
      },
    ];
    const ids = new Set(table.map((c) => c.expect?.id ?? c.absent));
    const ours = (list) => list.filter((g) => ids.has(g.id));
    const procs = [];
    try {
      for (const c of table) procs.push(await c.start());
      const threaded = procs[1];
      await waitFor(async () => (await readdir(`/proc/${threaded.pid}/task`)).length >= 5, { what: 'the threads of the game' });
      const found = await waitFor(
        async () => {
          const r = await invoke(app, 'get_running_games');
          const mine = r.ok ? ours(r.value) : [];
          return table.every((c) => !c.expect || mine.some((g) => g.id === c.expect.id)) && mine;
        },
        { timeoutMs: 15_000, what: 'the games in get_running_games' },
      );
      for (const c of table.filter((t) => t.expect)) {
        const hits = found.filter((g) => g.id === c.expect.id);
        assert.equal(hits.length, 1, `${c.what}: ${JSON.stringify(found)}`);
        assert.deepEqual(Object.keys(hits[0]), Object.keys(c.expect), c.what);
        assert.deepEqual(hits[0], c.expect, c.what);
      }
      assert.equal(found.length, table.filter((t) => t.expect).length, JSON.stringify(found));
    } finally {
      for (const p of procs) await p.stop();
    }
    const r = await invoke(app, 'get_running_games');
    assert.ok(r.ok);
    assert.deepEqual(ours(r.value), []);
  });
});

// The registry and its module as a signed-in user meets them: the list comes over https from
// the test build's update address (the platform serves it there, with the certificate the
// test build's web view trusts), and a report posted to the receiver reaches the module's
// worker, whose event lands in the live match.
describe('the integration registry and a module worker (signed in)', { timeout: 300_000 }, () => {
  const GAME = { id: 'ridgeline', steamAppId: '3141590', dir: 'Ridgeline Tactics', cfgDir: 'game/cfg' };
  let platform;
  let desk;
  let app;
  let cfgFolder;
  const page = (fn, ...args) => app.wd.inPage(fn, ...args);
  const requests = async (route) => (await fetch(`${URLS.control}/requests?route=${encodeURIComponent(route)}`)).json();

  before(
    async () => {
      platform = await startPlatform({ updateListener: true });
      desk = await DesktopEnv.create({ name: 'games-registry' });
      const apps = join(desk.home, '.steam/steam/steamapps');
      await mkdir(apps, { recursive: true });
      await writeFile(
        join(apps, 'libraryfolders.vdf'),
        `"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"${join(desk.home, '.steam/steam')}"\n\t\t"apps"\n\t\t{\n\t\t\t"${GAME.steamAppId}"\t\t"1"\n\t\t}\n\t}\n}\n`,
      );
      await writeFile(join(apps, `appmanifest_${GAME.steamAppId}.acf`), `"AppState"\n{\n\t"appid"\t\t"${GAME.steamAppId}"\n\t"installdir"\t\t"${GAME.dir}"\n}\n`);
      cfgFolder = join(apps, 'common', GAME.dir, GAME.cfgDir);
      await mkdir(cfgFolder, { recursive: true });
      app = await launchDriven(desk, corvelBin());
      await app.waitLoaded();
      await signInThroughPage(app, DEMO);
    },
    { timeout: 120_000 },
  );

  after(async () => {
    await app?.close().catch(() => {});
    await desk?.teardown();
    await platform?.stop();
  });

  it('loads the signed registry over https from the update address', async () => {
    const state = await waitFor(
      () => page(() => { const s = window.__corvelTest?.integrations?.state(); return s?.registryLoaded ? { ids: s.registry.map((m) => m.id), error: s.registryError } : null; }),
      { timeoutMs: 30_000, what: 'the registry in the page' },
    );
    assert.deepEqual(state, { ids: [GAME.id], error: null });
    assert.match(URLS.update, /^https:/);
    const seen = await requests('/integrations/index.json');
    assert.ok(seen.length >= 1 && seen.every((r) => r.headers.host === `127.0.0.1:${PORTS.update}`), JSON.stringify(seen.map((r) => r.headers.host)));
    assert.equal(seen[0].headers.origin, 'app://localhost');
  });

  it('runs the verified module in a worker: a posted report becomes the live match', async () => {
    const installed = await page(async (id) => {
      try {
        return { ok: true, value: await window.__corvelTest.integrations.install(id) };
      } catch (e) {
        return { ok: false, error: String(e) };
      }
    }, GAME.id);
    assert.ok(installed.ok, installed.error);
    const cfgPath = join(cfgFolder, `gamestate_integration_corvel_${GAME.id}.cfg`);
    assert.equal(installed.value.cfgPath, cfgPath);
    const text = await readFile(cfgPath, 'utf8');
    const token = /"token"\s+"([^"]+)"/.exec(text)[1];
    const port = Number(/"http:\/\/127\.0\.0\.1:(\d+)\/gsi\//.exec(text)[1]);
    // The module came over https too, and was kept only after its check.
    assert.ok((await requests(`/integrations/modules/${GAME.id}-1.0.0.js`)).length >= 1);
    assert.ok(await page((id) => !!localStorage.getItem(`corvel-integration-module:${id}@1.0.0`), GAME.id));

    const report = { auth: { token }, map: { name: 'de_ridge', mode: 'ranked', round: 4, team_ct: { score: 3 }, team_t: { score: 1 } } };
    const live = await waitFor(
      async () => {
        // The receiver may still be starting; a report is repeated until one lands.
        await fetch(`http://127.0.0.1:${port}/gsi/${GAME.id}`, { method: 'POST', body: JSON.stringify(report), signal: AbortSignal.timeout(5000) }).catch(() => {});
        return page((id) => window.__corvelTest.integrations.state().live[id] ?? null, GAME.id);
      },
      { timeoutMs: 20_000, what: 'the live match' },
    );
    assert.deepEqual(live, { map: 'de_ridge', mode: 'ranked', details: 'de_ridge 3 : 1', state: 'Round 4' });
  });
});
