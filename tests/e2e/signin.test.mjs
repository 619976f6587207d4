// The real program signs the demo account in through the sign-in page, and the next run
// starts signed in from the stored session.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DesktopEnv, waitFor } from './lib/env.mjs';
import { closeAndRestart, corvelBin, launchDriven } from './lib/corvel.mjs';
import { startPlatform } from './lib/platform.mjs';
import { DEMO } from '../platform/fixtures/world.mjs';
import { fillSignIn as signIn, rootView as view } from './lib/page.mjs';



describe('signing in the real program', { timeout: 240_000 }, () => {
  let desk;
  let platform;
  const seen = {};

  before(
    async () => {
      platform = await startPlatform();
      desk = await DesktopEnv.create({ name: 'signin' });
      const first = await launchDriven(desk, corvelBin());
      try {
        await first.waitLoaded();
        await first.wd.navigate(`app://localhost/auth.html?__p=${encodeURIComponent('/login')}`);
        await waitFor(() => first.wd.inPage(() => !!document.getElementById('login-email')), {
          timeoutMs: 20_000,
          what: 'the sign-in form',
        });
        seen.signInPath = await first.wd.inPage(() => location.pathname);
        await first.wd.inPage(signIn, DEMO.email, DEMO.password);
        seen.afterSignIn = await waitFor(async () => (await first.wd.inPage(view)) === 'signed-in' && first.wd.url(), {
          timeoutMs: 20_000,
          what: 'the main page signed in',
        });
        seen.stored = await first.wd.inPage(() => !!localStorage.getItem('corvel_refresh_token'));
      } catch (e) {
        await first.close();
        throw e;
      }
      const second = await closeAndRestart(desk, first);
      try {
        seen.restarted = await waitFor(async () => {
          const v = await second.wd.inPage(view);
          return v !== null && v !== 'loading' && v;
        }, { timeoutMs: 20_000, what: 'the session restore' });
      } finally {
        await second.close();
      }
    },
    { timeout: 200_000 },
  );

  after(async () => {
    await desk?.teardown();
    await platform?.stop();
  });

  it('shows the sign-in form at its real path and signs the demo account in', () => {
    assert.equal(seen.signInPath, '/login');
    // Back on the main page, whose signed-in routes start at the home page.
    assert.match(seen.afterSignIn, /^app:\/\/localhost\/(dashboard)?$/);
    assert.equal(seen.stored, true);
  });

  it('starts signed in after a restart', () => {
    assert.equal(seen.restarted, 'signed-in');
  });
});
