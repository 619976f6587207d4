// Desktop notifications from the real window: a friend's direct message to a window in the
// background reaches the session's notification service once, with the sender as the title,
// the message as plain text and the program's own icon; on the open conversation in the
// focused window, nothing is shown.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { DesktopEnv, run as runCmd, sleep, waitFor } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import { startPlatform } from './lib/platform.mjs';
import { signInThroughPage, splashGone } from './lib/page.mjs';
import { waitForWindow } from './lib/x11.mjs';
import { DEMO } from '../platform/fixtures/world.mjs';
import { URLS } from '../platform/ports.mjs';

const here = import.meta.dirname;

const post = (body) =>
  fetch(`${URLS.control}/messages/post`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());
const pushesToDemo = async () =>
  (await (await fetch(`${URLS.control}/pushes/log`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ to: 'u_demo' }) })).json()).pushes;

describe('desktop notifications from the real window', { timeout: 300_000 }, () => {
  let platform;
  let desk;
  let run;
  let notifier;
  let main;
  const notified = () => notifier.stdout.split('\n').filter((l) => l.startsWith('notify ')).map((l) => JSON.parse(l.slice(7)));
  const focused = () => run.wd.inPage(() => document.hasFocus());

  before(async () => {
    platform = await startPlatform();
    desk = await DesktopEnv.create({ name: 'notifications' });
    notifier = desk.spawn('/usr/bin/python3', [join(here, 'permissions_notifications.py')], { name: 'notifications' });
    await waitFor(() => notifier.stdout.includes('ready'), { timeoutMs: 10_000, what: 'the notification service' });
    run = await launchDriven(desk, corvelBin());
    await run.waitLoaded();
    await signInThroughPage(run, DEMO);
    await waitFor(() => run.wd.inPage(() => !!window.__corvelTest?.markup), { timeoutMs: 20_000, what: 'the test hooks' });
    await splashGone(run);
    main = await waitForWindow(desk, run.pid);
  }, { timeout: 120_000 });

  after(async () => {
    await run?.close();
    await desk?.teardown();
    await platform?.stop();
  });

  it('on the open conversation in the focused window, nothing is shown', async () => {
    await run.wd.inPage(() => window.__corvelTest.markup.navigate('/dm/u_alice'));
    await waitFor(() => run.wd.inPage(() => !!document.querySelector('.dm-page .chat-input textarea')), { timeoutMs: 30_000, what: "Alice's conversation" });
    await runCmd('xdotool', ['windowactivate', '--sync', String(main)], { env: desk.vars, allowFail: true });
    await waitFor(focused, { timeoutMs: 10_000, what: 'the focused window' });
    await post({ from: 'u_alice', to: 'u_demo', content: 'are you **there**?' });
    await waitFor(async () => (await pushesToDemo()).length === 1, { what: 'the push' });
    await waitFor(() => run.wd.inPage(() => [...document.querySelectorAll('.message-row')].some((r) => r.textContent.includes('are you there?'))), {
      timeoutMs: 20_000,
      what: 'the message in the window',
    });
    // No notification must come: a real wait, since none is sent.
    await sleep(500);
    assert.deepEqual(notified(), []);
  });

  it('a direct message to a window in the background makes one notification with the sender, plain text and the program icon', async () => {
    // Another window takes the focus.
    const other = desk.spawn('/usr/bin/xmessage', ['-geometry', '300x100+50+50', 'elsewhere'], { name: 'elsewhere' });
    try {
      await waitFor(async () => !(await focused()), { timeoutMs: 15_000, what: 'the main window to lose focus' });
      await post({ from: 'u_alice', to: 'u_demo', content: 'ping **now**, _quick_' });
      const [n] = await waitFor(() => notified().length >= 1 && notified(), { timeoutMs: 20_000, what: 'a notification' });
      // No second one must follow: a real wait, since none is sent.
      await sleep(500);
      assert.equal(notified().length, 1);
      // Alice's avatar is a server path: never handed over as a local file; the program's icon comes as pixels.
      assert.deepEqual(n, { app: 'Corvel', icon: '', summary: 'Alice', body: 'ping now, quick', image: true });
    } finally {
      await other.stop();
    }
  });
});
