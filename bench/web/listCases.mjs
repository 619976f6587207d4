// Page code of the list benchmark, shared by the Chromium run and the real window's run.
// Each function travels as source text: it sees nothing of this module's scope.

/**
 * Installs window.__listBench: a steady scroll through #archive from its newest message to
 * its oldest and back, and the same scroll over a plain page of static rows (the reference).
 * `scrollStep` runs for at most `budgetMs` and returns true once the trip is over, so a
 * driver whose scripts may only run so long can call it again.
 */
export function installScroll() {
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const nodes = () => document.getElementsByTagName("*").length;
  const SPEED = 200; // px per frame
  const state = { phase: "up", frames: [], stallUp: 0, stallDown: 0, maxNodes: 0, last: 0, ref: null };
  const M = () => window.__corvelTest.messages;
  const scroller = () => document.querySelector('.message-list[data-conversation="c_hq_archive"] .message-list-scroller');
  const tick = (now) => {
    if (state.last) state.frames.push(now - state.last);
    state.last = now;
  };
  window.__listBench = {
    async open() {
      // Asked again now and then: the page may still be moving to its first view after sign-in.
      for (let i = 0; !scroller()?.querySelector(".message-row"); i++) {
        if (i > 1200) throw new Error("#archive never drew");
        if (i % 80 === 0) window.__corvelTest.markup.navigate("/servers/s_hq/channels/c_hq_archive");
        await sleep(25);
      }
      await sleep(500);
    },
    async scrollStep(budgetMs) {
      const end = performance.now() + budgetMs;
      const s = scroller();
      while (performance.now() < end) {
        const b = M().buffer("c_hq_archive");
        const before = state.last;
        const now = await new Promise((r) => requestAnimationFrame(r));
        tick(now);
        const dt = before ? now - before : 0;
        if (state.phase === "up") {
          if (s.scrollTop <= 0) {
            if (!b.hasMoreBefore) state.phase = "down";
            else state.stallUp += dt;
          } else s.scrollTop = Math.max(0, s.scrollTop - SPEED);
        } else {
          const max = s.scrollHeight - s.clientHeight;
          if (s.scrollTop >= max - 1) {
            if (!b.hasMoreAfter) return true;
            state.stallDown += dt;
          } else s.scrollTop = Math.min(max, s.scrollTop + SPEED);
        }
        if (state.frames.length % 30 === 0) state.maxNodes = Math.max(state.maxNodes, nodes());
      }
      return false;
    },
    scrollResult() {
      return { frames: state.frames, stallUp: state.stallUp, stallDown: state.stallDown, maxNodes: state.maxNodes, nodesNow: nodes() };
    },
    // The reference: the same trip over 10,000 static rows of the same size in a plain
    // scroller, in steps of at most `budgetMs` like the list's.
    async referenceStep(budgetMs) {
      if (!state.ref) {
        const box = scroller().getBoundingClientRect();
        const el = document.createElement("div");
        Object.assign(el.style, { position: "fixed", left: `${box.left}px`, top: `${box.top}px`, width: `${box.width}px`, height: `${box.height}px`, overflowY: "auto", zIndex: 9999, background: "var(--bg-chat)" });
        const rows = [];
        for (let i = 0; i < 10_000; i++) rows.push(`<div style="padding:2px 16px;line-height:20px"><b>Author</b><div>Archive message ${i + 1}</div></div>`);
        el.innerHTML = rows.join("");
        document.body.appendChild(el);
        await frame();
        el.scrollTop = el.scrollHeight;
        await frame();
        state.ref = { el, frames: [], last: 0, dir: -1, nodes: nodes() };
      }
      const r = state.ref;
      const end = performance.now() + budgetMs;
      while (performance.now() < end) {
        const now = await new Promise((res) => requestAnimationFrame(res));
        if (r.last) r.frames.push(now - r.last);
        r.last = now;
        if (r.dir < 0 && r.el.scrollTop <= 0) r.dir = 1;
        else if (r.dir > 0 && r.el.scrollTop >= r.el.scrollHeight - r.el.clientHeight - 1) {
          r.el.remove();
          return true;
        }
        r.el.scrollTop += r.dir * SPEED;
      }
      return false;
    },
    referenceResult() {
      return { frames: state.ref.frames, nodes: state.ref.nodes };
    },
  };
  return true;
}

/** Route change to rows painted: the two paired channels, the first visit of each cold, then cached. */
export async function measureSwitch() {
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const go = async (id) => {
    const t0 = performance.now();
    window.__corvelTest.markup.navigate(`/servers/s_hq/channels/${id}`);
    for (;;) {
      if (document.querySelector(`.message-list[data-conversation="${id}"] .message-row`)) break;
      await new Promise((r) => requestAnimationFrame(r));
    }
    await painted();
    return performance.now() - t0;
  };
  const cold = [await go("c_hq_pair_a"), await go("c_hq_pair_b")];
  await sleep(300);
  const cached = [];
  for (let i = 0; i < 8; i++) {
    cached.push(await go(i % 2 ? "c_hq_pair_b" : "c_hq_pair_a"));
    await sleep(150);
  }
  // The reference: swapping two plain lists of 50 static rows in and out.
  const ref = [];
  const host = document.createElement("div");
  Object.assign(host.style, { position: "fixed", inset: "0", zIndex: 9999, overflow: "auto", background: "var(--bg-chat)" });
  document.body.appendChild(host);
  for (let i = 0; i < 8; i++) {
    const t0 = performance.now();
    host.innerHTML = Array.from({ length: 50 }, (_, j) => `<div style="padding:2px 16px"><b>Author</b><div>Row ${j} of list ${i % 2}</div></div>`).join("");
    await painted();
    ref.push(performance.now() - t0);
  }
  host.remove();
  return { cold, cached, ref };
}

/** Records key-to-frame latencies on the message box and on a plain text area (the reference). */
export function installTyping() {
  const record = (el, out) => {
    el.addEventListener("keydown", (e) => {
      const t0 = e.timeStamp;
      el.addEventListener("input", () => requestAnimationFrame(() => setTimeout(() => out.push(performance.now() - t0), 0)), { once: true });
    });
  };
  const box = document.querySelector(".chat-input textarea");
  if (!box) throw new Error("no message box");
  const ref = document.createElement("textarea");
  ref.id = "bench-plain-textarea";
  Object.assign(ref.style, { position: "fixed", left: "0", top: "0", width: "300px", height: "40px", zIndex: 9999 });
  document.body.appendChild(ref);
  window.__typing = { box: [], ref: [] };
  record(box, window.__typing.box);
  record(ref, window.__typing.ref);
  return true;
}

/** Whether a suggestion list shows over the message box. */
export function suggestionsShown() {
  const area = document.querySelector(".chat-input");
  return !!area && !!(area.querySelector('[role="listbox"], [role="option"]') || document.querySelector('.chat-input ~ [role="listbox"], [data-suggestions]'));
}

const pct = (xs, p) => {
  if (!xs.length) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const f1 = (x) => (Number.isFinite(x) ? x.toFixed(1) : "n/a");
const ratio = (a, b) => (Number.isFinite(a) && Number.isFinite(b) && b > 0 ? `${(a / b).toFixed(2)}x` : "n/a");

export function frameLine(label, frames) {
  return `${label}: p50 ${f1(pct(frames, 50))} ms, p95 ${f1(pct(frames, 95))} ms, p99 ${f1(pct(frames, 99))} ms; over 16.7 ms ${frames.filter((x) => x > 16.7).length}, over 50 ms ${frames.filter((x) => x > 50).length} of ${frames.length} frames`;
}

export function report(engine, r) {
  const { scroll, reference, switching, typing } = r;
  console.log(`message list in ${engine}`);
  console.log(`  ${frameLine("scroll #archive newest→oldest→newest", scroll.frames)}`);
  console.log(`  ${frameLine("reference: 10,000 static rows, same speed", reference.frames)}`);
  console.log(`  ratio p50 ${ratio(pct(scroll.frames, 50), pct(reference.frames, 50))}, p95 ${ratio(pct(scroll.frames, 95), pct(reference.frames, 95))}, p99 ${ratio(pct(scroll.frames, 99), pct(reference.frames, 99))}`);
  console.log(`  stalled waiting for a page: at the top ${f1(scroll.stallUp)} ms, at the bottom ${f1(scroll.stallDown)} ms`);
  console.log(`  DOM nodes: at most ${scroll.maxNodes} while scrolling, ${scroll.nodesNow} at the end (reference page: ${reference.nodes})`);
  if (switching) {
    const med = (xs) => pct(xs, 50);
    console.log(`  channel switch to rows painted (200-message channels): cold ${switching.cold.map(f1).join(" / ")} ms, cached median ${f1(med(switching.cached))} ms; reference list swap median ${f1(med(switching.ref))} ms; ratio cached ${ratio(med(switching.cached), med(switching.ref))}, cold ${ratio(med(switching.cold), med(switching.ref))}`);
  }
  if (typing) {
    const line = (name, xs) => (xs && xs.length ? `${name} p50 ${f1(pct(xs, 50))} ms, p95 ${f1(pct(xs, 95))} ms (${xs.length} keys)` : `${name} n/a`);
    console.log(`  typing, key to frame: ${line("message box", typing.box)}; ${line("plain text area", typing.ref)}; ratio p50 ${ratio(pct(typing.box, 50), pct(typing.ref, 50))}`);
    console.log(`  typing with suggestions: ${typing.suggest && typing.suggest.length ? `${line("message box", typing.suggest)}; ratio p50 ${ratio(pct(typing.suggest, 50), pct(typing.ref, 50))}` : "n/a (the message box shows no suggestions)"}`);
  }
}
