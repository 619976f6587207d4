// The start most real-window tests share: the platform, a fresh desktop, the program driven in
// it, and the demo account signed in through the page with the test hooks up.
import { DesktopEnv, waitFor } from './env.mjs';
import { corvelBin, launchDriven } from './corvel.mjs';
import { startPlatform } from './platform.mjs';
import { signInThroughPage } from './page.mjs';
import { DEMO } from '../../platform/fixtures/world.mjs';

/** Ends what `signedInDesktop` made (any part of it), program first. */
export async function endSignedInDesktop({ run, desk, platform } = {}) {
  await run?.close();
  await desk?.teardown();
  await platform?.stop();
}

/**
 * `{ platform, desk, run }` with the demo account signed in. `prepare(desk)` runs before the
 * program starts (a desktop's own config files). What was made is ended again when a step fails.
 */
export async function signedInDesktop(name, { prepare } = {}) {
  const made = {};
  try {
    made.platform = await startPlatform();
    made.desk = await DesktopEnv.create({ name });
    await prepare?.(made.desk);
    made.run = await launchDriven(made.desk, corvelBin());
    await made.run.waitLoaded();
    await signInThroughPage(made.run, DEMO);
    await waitFor(() => made.run.wd.inPage(() => !!window.__corvelTest?.markup), { timeoutMs: 20_000, what: 'the test hooks' });
    return made;
  } catch (e) {
    await endSignedInDesktop(made);
    throw e;
  }
}
