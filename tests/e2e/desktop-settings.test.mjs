// The desktop settings file at start-up, the switch and autostart commands, resource
// statistics, notification settings, media capture and the other-platform commands.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { chmod, mkdir, symlink, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { waitFor, run as runCmd } from './lib/env.mjs';
import { corvelBin, launchDriven, launchDirect } from './lib/corvel.mjs';
import * as x from './lib/x11.mjs';
import { desktopsPerTest, readText, settingsFile, waitText, writeSettings } from './lib/desktop.mjs';
import { invoke, invokeAll, requestClose } from './lib/page.mjs';

const READY = '[Linux] WebKit MediaStream + WebRTC enabled\n';

describe('desktop settings and commands', { timeout: 400_000 }, () => {
  const desktop = desktopsPerTest();

  it('reads only boolean members of the settings file', async () => {
    const desk = await desktop('settings-read');
    const cases = [
      ['{"close_to_tray":"yes","start_minimized":true}', 'close_to_tray=false, start_minimized=true', true],
      ['[]', 'close_to_tray=false, start_minimized=false', false],
      ['this is not JSON', null, false],
    ];
    for (const [text, loaded, minimized] of cases) {
      await writeSettings(desk, text);
      const p = launchDirect(desk, corvelBin());
      await waitText(() => Promise.resolve(p.stdout), READY, { what: `start-up with ${text}` });
      if (loaded) assert.ok(p.stdout.includes(`[Desktop] Loaded settings: ${loaded}\n`), p.stdout);
      else assert.ok(!p.stdout.includes('Loaded settings'), p.stdout);
      if (minimized) await waitText(() => Promise.resolve(p.stdout), '[Desktop] Started minimized\n');
      else assert.ok(!p.stdout.includes('Started minimized'), `${text}: ${p.stdout}`);
      await p.stop();
      assert.equal(await readText(settingsFile(desk)), text, 'start-up rewrote the file');
    }
  });

  it('set_start_minimized writes the exact file; the next start is minimized', async () => {
    const desk = await desktop('settings-write');
    const run = await launchDriven(desk, corvelBin());
    await run.waitLoaded();
    assert.deepEqual(
      await invokeAll(run, [['set_start_minimized', { enabled: true }], ['get_start_minimized', {}], ['get_close_to_tray', {}]]),
      [{ ok: true, value: null }, { ok: true, value: true }, { ok: true, value: false }],
    );
    assert.ok((await run.stdout()).includes('[Desktop] Start minimized set to: true\n'));
    assert.equal(await readText(settingsFile(desk)), '{\n  "close_to_tray": false,\n  "start_minimized": true\n}');
    await requestClose(run);
    assert.equal(await run.waitExit(15_000), 0);
    await run.close().catch(() => {});

    const p = launchDirect(desk, corvelBin());
    await waitText(() => Promise.resolve(p.stdout), '[Desktop] Started minimized\n');
    assert.ok(p.stdout.includes('[Desktop] Loaded settings: close_to_tray=false, start_minimized=true\n'), p.stdout);
    // A minimized window is not viewable.
    await x.waitForWindow(desk, p.pid, { timeoutMs: 5_000 }).then(
      () => assert.fail('the main window is viewable'),
      () => {},
    );
    await p.stop();
  });

  it('commands: autostart, resources, notification settings, media and the other-platform stubs', async () => {
    const desk = await desktop('commands');
    const stubs = join(desk.root, 'stub-bin');
    await mkdir(stubs);
    const marker = join(desk.root, 'gcc-ran');
    await writeFile(join(stubs, 'gnome-control-center'), `#!/bin/sh\nprintf '%s' "$*" > '${marker}'\n`);
    await chmod(join(stubs, 'gnome-control-center'), 0o755);
    const run = await launchDriven(desk, corvelBin(), { env: { PATH: `${stubs}:${desk.vars.PATH}` } });
    await run.waitLoaded();
    const entry = join(desk.dirs.config, 'autostart', 'corvel.desktop');

    assert.deepEqual(
      await invokeAll(run, [
        ['get_autostart_enabled', {}],
        ['set_autostart_enabled', { enabled: true }],
        ['get_autostart_enabled', {}],
        ['plugin:autostart|is_enabled', {}],
      ]),
      [{ ok: true, value: false }, { ok: true, value: null }, { ok: true, value: true }, { ok: true, value: true }],
    );
    const text = await readText(entry);
    assert.ok(text.startsWith('[Desktop Entry]\n'), text);
    assert.match(text, /\nExec="[^"\n]+corvel"\n/);
    assert.deepEqual(await invokeAll(run, [['plugin:autostart|disable', {}], ['get_autostart_enabled', {}]]), [
      { ok: true, value: null },
      { ok: true, value: false },
    ]);
    assert.equal(existsSync(entry), false);

    // Two samples at once both answer, with the keys in order.
    const stats = await run.wd.inPage(async () => {
      const h = window.__CORVEL_HOST__;
      const all = await Promise.all([h.invoke('get_resource_stats', {}), h.invoke('get_resource_stats', {})]);
      return all.map((s) => ({ keys: Object.keys(s), memory: s.app_memory_mb }));
    });
    for (const s of stats) {
      assert.deepEqual(s.keys, ['cpu_percent', 'app_memory_mb', 'net_rx_kbps', 'net_tx_kbps']);
      assert.ok(s.memory > 0, JSON.stringify(s));
    }

    assert.deepEqual(await invoke(run, 'open_notification_settings'), { ok: true, value: true });
    assert.equal(await waitFor(() => readText(marker)), 'notifications');

    const fixed = await invokeAll(run, [
      ['set_window_frame_color', { color: ' ##a1B2c3 ' }],
      ['set_window_frame_color', { color: '#12345' }],
      ['set_window_frame_color', { color: '#12345g' }],
      ['set_window_frame_color', {}],
      ['ptt_hook_start', {}],
      ['ptt_hook_start', { vk: 120 }],
      ['ptt_hook_stop', {}],
      ['chat_overlay_hotkey_set', { vk: 1, mods: 2 }],
      ['chat_overlay_hotkey_set', { vk: 1 }],
      ['chat_overlay_hotkey_clear', {}],
      ['open_microphone_settings', {}],
      ['show_rich_notification', { title: 't', body: 'b' }],
      ['show_rich_notification', { title: 't', body: 'b', iconUrl: null, extra: 1 }],
      ['show_rich_notification', { title: 't' }],
      ['get_spotify_track', {}],
    ]);
    assert.deepEqual(fixed.map((r) => (r.ok ? { value: r.value } : { error: r.error })), [
      { value: null },
      { error: 'expected #rrggbb, got #12345' },
      { error: 'invalid digit found in string' },
      { error: 'command set_window_frame_color missing required key color' },
      { error: 'command ptt_hook_start missing required key vk' },
      { error: 'the push-to-talk hook is Windows-only' },
      { value: null },
      { error: 'the keyboard hook is Windows-only' },
      { error: 'command chat_overlay_hotkey_set missing required key mods' },
      { value: null },
      { value: false },
      { value: false },
      { value: false },
      { error: 'command show_rich_notification missing required key body' },
      { value: null },
    ]);

    // The mock capture devices: the main page gets a microphone.
    const tracks = await run.wd.inPage(async () => {
      const s = await navigator.mediaDevices.getUserMedia({ audio: true });
      const kinds = s.getTracks().map((t) => t.kind);
      s.getTracks().forEach((t) => t.stop());
      return kinds;
    });
    assert.deepEqual(tracks, ['audio']);
    const out = await run.stdout();
    assert.ok(out.includes('[Linux] WebKit MediaStream + WebRTC enabled\n'), out);
    // Under WebDriver the engine settles capture permission itself (no permission-request
    // signal reaches the program), so the grant line is not looked for here.
    await run.close();
  });

  it('open_notification_settings answers false without the program', async () => {
    const desk = await desktop('no-gcc');
    const empty = join(desk.root, 'empty-bin');
    await mkdir(empty);
    // Only the tools a driven run needs; no gnome-control-center anywhere on PATH.
    for (const tool of ['WebKitWebDriver', 'bash']) {
      const at = (await runCmd('sh', ['-c', `command -v ${tool}`], { env: desk.vars })).trim();
      await symlink(at, join(empty, tool));
    }
    const run = await launchDriven(desk, corvelBin(), { env: { PATH: empty } });
    await run.waitLoaded();
    assert.deepEqual(await invoke(run, 'open_notification_settings'), { ok: true, value: false });
    await run.close();
  });
});
