// Message store benchmark, in Chromium against the test platform's 10,000-message #archive:
// the first page, older paging from the side buffer and from the network, walking all
// 10,000, a jump to the oldest message, a 300-message catch-up, the cost of one
// MESSAGE_CREATE into a viewed buffer (1,000 events), the heap per cached message (50 full
// buffers, forced collection) and the heap while opening 60 conversations. Each figure comes
// with a reference measured in the same page and run (the same requests made with a bare
// fetch, plain array work, the same messages held in a plain array), so the ratios compare
// across machines. Prints figures only. Run: node bench/web/messages.mjs after a test build
// (`npm run test:browser` in web/ leaves one in web/e2e/.dist; DIST=path for another).
import { resolve } from "node:path";

process.env.CORVEL_E2E_DIST ??= process.env.DIST ?? resolve(import.meta.dirname, "../../web/e2e/.dist");
const { URLS, control, launchBrowser, openPage, startPlatform, startStaticServer } = await import("../../web/e2e/harness.mjs");

const RUNS = Number(process.env.CORVEL_BENCH_RUNS ?? 3);
const K = "c_hq_archive";
const [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
const fakeTest = { name: "bench", after: () => {} };
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Runs in the page: every timing of one run, each with its reference.
async function timings({ key, rest, oldestId, catchUpFromId }) {
  const M = window.__corvelTest.messages;
  const jwt = window.__corvelTest.session.state().jwt;
  const raw = (query) =>
    fetch(`${rest}/api/messages/${key}?${query}`, { headers: { Authorization: `Bearer ${jwt}` }, cache: "no-store" }).then((r) => r.json());
  const clock = async (fn) => {
    const t0 = performance.now();
    const v = await fn();
    return [performance.now() - t0, v];
  };
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const waitFor = async (fn) => {
    while (!fn()) await sleep(5);
  };
  const fresh = async () => {
    M.removeBuffer(key);
    M.ensureBuffer(key, false);
    await M.fetchInitialMessages(key, false);
  };
  const out = {};

  // One of each first, so neither side pays for the page's first request to the platform.
  await raw("limit=50&page=1");
  await fresh();
  await sleep(300);
  M.removeBuffer(key);
  M.ensureBuffer(key, false);
  [out.firstPage] = await clock(() => M.fetchInitialMessages(key, false));
  [out.firstPageRef] = await clock(() => raw("limit=50&page=1"));

  await waitFor(() => M.getBuffer(key).olderBuffer.messages.length > 0);
  const side = M.getBuffer(key).olderBuffer.messages;
  [out.olderFromBuffer] = await clock(() => M.fetchOlderMessages(key));
  const list = [...M.getBuffer(key).messages];
  [out.olderFromBufferRef] = await clock(() => [...list, ...side].sort((a, b) => Date.parse(a.createdAt) - Date.parse(b.createdAt)));
  // The side buffer is refilled 100 ms after a page: paging now goes to the network.
  const cursor = M.getBuffer(key).beforeCursor;
  [out.olderFromNetwork] = await clock(() => M.fetchOlderMessages(key));
  [out.olderFromNetworkRef] = await clock(() => raw(`limit=50&before=${encodeURIComponent(cursor)}`));

  await fresh();
  let pages = 0;
  [out.walkAll] = await clock(async () => {
    while (M.getBuffer(key).hasMoreBefore) {
      const r = await M.fetchOlderMessages(key);
      if (r.success) pages += 1;
      else if (r.reason === "Already loading") await sleep(1);
    }
  });
  out.walkPages = pages;
  let before = null;
  [out.walkAllRef] = await clock(async () => {
    for (;;) {
      const page = await raw(before ? `limit=50&before=${encodeURIComponent(before)}` : "limit=50&page=1");
      if (!page.messages?.length || page.hasMore === false) break;
      before = page.before_ts ?? page.messages.reduce((a, m) => (m.createdAt < a ? m.createdAt : a), page.messages[0].createdAt);
    }
  });

  await fresh();
  [out.jumpOldest] = await clock(() => M.jumpToMessageFetch(key, oldestId, false));
  [out.jumpOldestRef] = await clock(() => raw(`limit=50&around=${encodeURIComponent(oldestId)}`));

  await fresh();
  await M.jumpToMessageFetch(key, catchUpFromId, false);
  const from = M.getBuffer(key).messages.at(-1).createdAt;
  const held = M.getBuffer(key).messages.length;
  [out.catchUp] = await clock(() => M.fetchNewerOnReconnect(key));
  out.catchUpMessages = M.getBuffer(key).messages.length + M.getBuffer(key).olderBuffer.messages.length - held;
  let after = from;
  [out.catchUpRef] = await clock(async () => {
    for (let i = 0; i < 6; i++) {
      const page = await raw(`limit=50&after=${encodeURIComponent(after)}&sort=asc`);
      if (!page.messages?.length) break;
      after = page.after_ts ?? page.messages.at(-1).createdAt;
    }
  });

  // Realtime messages into the open, viewed conversation at its newest end.
  await fresh();
  M.setActiveChannel(key, false);
  const release = M.markViewing(key, false);
  const base = Date.now();
  const events = Array.from({ length: 1000 }, (_, i) => ({
    id: `bench_${base}_${i}`,
    channelId: key,
    serverId: "s_hq",
    senderId: "u_alice",
    author: { displayName: "Alice", username: "alice", avatarUrl: null },
    content: `Realtime message ${i} with a little text in it`,
    createdAt: new Date(base + i).toISOString(),
  }));
  const router = window.__corvelTest.eventRouter;
  [out.create] = await clock(() => {
    for (const e of events) router.dispatch("MESSAGE_CREATE", e);
  });
  let plain = [];
  [out.createRef] = await clock(() => {
    for (const e of events) plain = [...plain, { ...e }].slice(-200);
  });
  release();
  M.clearActiveChannel();
  return out;
}

// Runs in the page: fills 50 buffers to their full window, or holds the same messages in a
// plain array (the reference); `n` is the number of messages kept.
function fill(asStore) {
  const M = window.__corvelTest.messages;
  const base = Date.parse("2026-01-01T00:00:00.000Z");
  const make = (k, i) => ({
    id: `h_${k}_${i}`,
    channelId: `heap_${k}`,
    serverId: "s_hq",
    senderId: i % 3 ? "u_alice" : "u_bob",
    author: { displayName: i % 3 ? "Alice" : "Bob", username: i % 3 ? "alice" : "bob", avatarUrl: null },
    content: `Message ${i} of buffer ${k}: a line of about sixty characters.`,
    createdAt: new Date(base + k * 1e6 + i * 1000).toISOString(),
    attachments: [],
    reactions: {},
  });
  if (!asStore) {
    window.__heapRef = Array.from({ length: 50 * 200 }, (_, n) => make(Math.floor(n / 200), n % 200));
    return window.__heapRef.length;
  }
  let n = 0;
  for (let k = 0; k < 50; k++) {
    M.ensureBuffer(`heap_${k}`, false);
    for (let i = 0; i < 200; i++) if (M.receiveRealtimeMessage(`heap_${k}`, make(k, i), true).success) n += 1;
  }
  return n;
}

async function heap(cdp) {
  await cdp.send("HeapProfiler.collectGarbage");
  await cdp.send("HeapProfiler.collectGarbage");
  return (await cdp.send("Runtime.getHeapUsage")).usedSize;
}

// Synthetic conversations for the 60 opens: every page of every one holds 50 messages.
function fakeHistory(route) {
  const cors = { "Access-Control-Allow-Origin": "*", "Access-Control-Allow-Headers": "Authorization, Content-Type" };
  if (route.request().method() === "OPTIONS") return route.fulfill({ status: 204, headers: cors });
  const url = new URL(route.request().url());
  const key = url.pathname.split("/").pop();
  const end = url.searchParams.get("before") ? Date.parse(url.searchParams.get("before")) : Date.parse("2026-06-01T00:00:00.000Z");
  const messages = Array.from({ length: 50 }, (_, i) => ({
    id: `${key}_${end - (i + 1) * 60_000}`,
    channelId: key,
    senderId: "u_alice",
    author: { displayName: "Alice", username: "alice" },
    content: `Older line ${i} of ${key}, long enough to look like chat.`,
    createdAt: new Date(end - (i + 1) * 60_000).toISOString(),
  }));
  return route.fulfill({
    status: 200,
    contentType: "application/json",
    headers: cors,
    body: JSON.stringify({ messages, hasMore: true, before_ts: messages.at(-1).createdAt }),
  });
}

const model = await control(`/messages/model?channel=${K}`);
const args = { key: K, rest: URLS.rest, oldestId: model.ids[0], catchUpFromId: model.ids[model.ids.length - 350] };
const runs = [];
const heaps = { store: [], ref: [], opens: [] };
for (let run = 0; run < RUNS; run++) {
  await control("/reset", {});
  const { page, context } = await openPage(browser, site.origin, fakeTest);
  await page.goto(site.origin);
  await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
  await page.evaluate(() => window.__corvelTest.session.login("demo@corvel.test", "corvel-demo-2026", ""));
  await page.waitForFunction(() => window.__corvelTest.servers.state().readStatesHydrated);
  runs.push(await page.evaluate(timings, args));

  const cdp = await context.newCDPSession(page);
  await page.evaluate(() => window.__corvelTest.messages.clearAllMessages());
  const empty = await heap(cdp);
  const kept = await page.evaluate(fill, true);
  heaps.store.push(((await heap(cdp)) - empty) / kept);
  await page.evaluate(() => window.__corvelTest.messages.clearAllMessages());
  const cleared = await heap(cdp);
  const held = await page.evaluate(fill, false);
  heaps.ref.push(((await heap(cdp)) - cleared) / held);
  await page.evaluate(() => delete window.__heapRef);

  await page.route(`${URLS.rest}/api/messages/open_*`, fakeHistory);
  const start = await heap(cdp);
  const series = [];
  for (let i = 1; i <= 60; i++) {
    await page.evaluate(async (k) => {
      const M = window.__corvelTest.messages;
      M.setActiveChannel(k, false);
      while (!M.getBuffer(k)?.ready) await new Promise((r) => setTimeout(r, 5));
      // The side buffer's prefetch follows 100 ms after the first page.
      await new Promise((r) => setTimeout(r, 150));
    }, `open_${i}`);
    if (i % 10 === 0) series.push({ opened: i, buffers: await page.evaluate(() => window.__corvelTest.messages.keys().length), heap: (await heap(cdp)) - start });
  }
  heaps.opens.push(series);
  await context.close();
}

const ms = (k) => median(runs.map((r) => r[k]));
const line = (what, k, ref, refWhat) => console.log(`${what}: ${ms(k).toFixed(1)} ms; ${refWhat}: ${ms(ref).toFixed(1)} ms; ratio ${(ms(k) / Math.max(ms(ref), 0.01)).toFixed(2)}`);
console.log(`message store, Chromium, the 10,000-message channel (median of ${RUNS} runs)`);
line("first page", "firstPage", "firstPageRef", "bare fetch of the same page");
line("older page from the side buffer", "olderFromBuffer", "olderFromBufferRef", "sorting the window and the side buffer's messages");
line("older page from the network", "olderFromNetwork", "olderFromNetworkRef", "bare fetch of the same page");
line(`walking all 10,000 (${ms("walkPages")} calls)`, "walkAll", "walkAllRef", "bare fetch of every page in turn");
line("jump to the oldest message", "jumpOldest", "jumpOldestRef", "bare fetch around it");
line(`catch-up of ${ms("catchUpMessages")} messages`, "catchUp", "catchUpRef", "bare fetch of the same six pages");
console.log(
  `MESSAGE_CREATE into a viewed buffer: ${((ms("create") / 1000) * 1000).toFixed(1)} us per event (1,000 events); ` +
    `immutable append to a 200-message array: ${((ms("createRef") / 1000) * 1000).toFixed(1)} us; ratio ${(ms("create") / Math.max(ms("createRef"), 0.01)).toFixed(2)}`,
);
const perStore = median(heaps.store);
const perRef = median(heaps.ref);
console.log(`heap per cached message, 50 full buffers (forced collection): ${perStore.toFixed(0)} B; the same messages in a plain array: ${perRef.toFixed(0)} B; ratio ${(perStore / perRef).toFixed(2)}`);
const last = heaps.opens[heaps.opens.length - 1];
console.log(`heap while opening 60 conversations (buffers kept, heap growth): ${last.map((s) => `${s.opened}: ${s.buffers}, ${(s.heap / 2 ** 20).toFixed(2)} MiB`).join("; ")}`);
await browser.close();
site.server.close();
platform.kill();
