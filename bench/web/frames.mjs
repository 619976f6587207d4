// Frame counting shared by the web benchmarks: in Chromium through Playwright, in the real
// window through WebKitWebDriver (which gives no script-time counter, so the page counts).

/** Chromium: frames drawn and long tasks seen while `fn` runs; dropped against 60 a second. */
export async function watchFrames(page, fn) {
  await page.evaluate(() => {
    const w = window;
    w.__bench = { frames: 0, longTasks: 0, longMs: 0, on: true };
    const tick = () => {
      if (!w.__bench.on) return;
      w.__bench.frames += 1;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    w.__benchObs = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) {
        w.__bench.longTasks += 1;
        w.__bench.longMs += e.duration;
      }
    });
    w.__benchObs.observe({ type: "longtask" });
  });
  const start = Date.now();
  await fn();
  const ms = Date.now() - start;
  const seen = await page.evaluate(() => {
    window.__bench.on = false;
    window.__benchObs.disconnect();
    return window.__bench;
  });
  return { ms, ...seen, dropped: Math.max(0, Math.round(ms / (1000 / 60)) - seen.frames) };
}

/** Page code for the real window: a route change inside the client. */
export const go = (path) => `history.pushState(null, "", ${JSON.stringify(path)}); dispatchEvent(new PopStateEvent("popstate"));`;

/** Page code for the real window: waits until `cond` (an expression) holds. */
export const waitFor = (cond, what, ms = 20_000, every = 20) => `
  for (const end = Date.now() + ${ms}; !(${cond}); ) {
    if (Date.now() > end) throw new Error(${JSON.stringify(`timed out waiting for ${what}`)});
    await new Promise((r) => setTimeout(r, ${every}));
  }`;

// Page code: counts frames until `window.__benchStop` is set. Xvfb draws unsynchronised,
// often above 60 a second, so what counts is the longest gap and the time past the 16.7 ms
// budget summed over late frames.
const COUNT_FRAMES = `
  const seen = { frames: 0, worstGap: 0, late: 0 };
  window.__benchStop = false;
  let last = performance.now();
  const started = last;
  await new Promise((done) => {
    const tick = (now) => {
      const gap = now - last;
      last = now;
      seen.frames += 1;
      seen.worstGap = Math.max(seen.worstGap, gap);
      if (gap > 1000 / 60 + 1) seen.late += gap - 1000 / 60;
      if (window.__benchStop) done();
      else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  return { ...seen, ms: performance.now() - started };`;

/** The real window: frames drawn while node-side `drive` runs and `settleMs` after. */
export async function framesWhile(run, drive, settleMs = 500) {
  const counting = run.wd.executeAsync(COUNT_FRAMES);
  await new Promise((r) => setTimeout(r, 100));
  await drive();
  await new Promise((r) => setTimeout(r, settleMs));
  await run.wd.executeAsync("window.__benchStop = true; return true;");
  return counting;
}

/** The real window's frame figures in one line. */
export const framesLine = (f, fmtMs) => `${f.frames} frames in ${(f.ms / 1000).toFixed(1)} s (${(f.frames / (f.ms / 1000)).toFixed(0)}/s), longest gap ${fmtMs(f.worstGap)}, ${fmtMs(f.late)} late`;
