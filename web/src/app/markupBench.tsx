// Test builds only: timings of message text drawn in this page, for bench/web/markup.mjs.
// Each text is drawn into a detached root with the tree cache emptied first, so every draw
// parses; the reference draws the same text as plain text in the same way.
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { I18nProvider } from "@lingui/react";
import { i18n } from "../i18n";
import { Marked } from "marked";
import * as M from "../messages/markup/bench";

const now = () => performance.now();

function detachedRoot() {
  const el = document.createElement("div");
  el.style.cssText = "position:absolute;left:-10000px;top:0;width:800px";
  document.body.append(el);
  const root = createRoot(el);
  return { root, el, done: () => (root.unmount(), el.remove()) };
}

/**
 * Waits until the view's tree (a long text's comes from the parse worker, a big one is drawn
 * a slice per frame) and its formulas are drawn (or 30 s); resolves to the time that took and the longest gap between frames
 * since `start`, which holds the draw's own frame too.
 */
function settled(el: HTMLElement, start: number): Promise<{ settle: number; frame: number }> {
  return new Promise((resolve) => {
    let last = start;
    let frame = 0;
    const tick = (t: number) => {
      frame = Math.max(frame, t - last);
      last = t;
      if (!el.querySelector(".markup-math-loading, .markup--pending, [data-drawing]") || t - start > 30_000) resolve({ settle: t - start, frame });
      else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}

/** ms per draw of each text: markup (parse and render), the parser alone, and the plain reference. */
export async function drawTimes(texts: string[], reps = 5) {
  await Promise.all([M.highlighter.get(), M.typesetter.get()]);
  const { root, el, done } = detachedRoot();
  const out = texts.map(() => ({
    draw: [] as number[],
    parse: [] as number[],
    bare: [] as number[],
    plain: [] as number[],
    toPlain: [] as number[],
    frame: [] as number[],
    settle: [] as number[],
  }));
  // The parser as it comes, without our rules: what the text costs it alone.
  const bare = new Marked({ gfm: true, breaks: true });
  try {
    for (let r = 0; r < reps; r++) {
      for (const [i, text] of texts.entries()) {
        M.clearTreeCache();
        let t = now();
        let parsed = true;
        try {
          M.tokensFor(M.prepareText(text), "message");
        } catch {
          // too deep or too costly: drawn as written
          parsed = false;
        }
        out[i]!.parse.push(now() - t);
        // The bare parser only where ours parsed: on the others it may run for minutes.
        t = now();
        if (parsed) bare.lexer(M.prepareText(text));
        out[i]!.bare.push(parsed ? now() - t : NaN);
        M.clearTreeCache();
        M.clearParsed();
        (await M.typesetter.get()).clearResults?.();
        t = now();
        flushSync(() => root.render(<I18nProvider i18n={i18n}><M.MarkdownRenderer content={text} /></I18nProvider>));
        out[i]!.draw.push(now() - t);
        const s = await settled(el, t);
        out[i]!.frame.push(s.frame);
        out[i]!.settle.push(s.settle);
        flushSync(() => root.render(null));
        t = now();
        flushSync(() => root.render(<div>{text}</div>));
        out[i]!.plain.push(now() - t);
        flushSync(() => root.render(null));
        t = now();
        M.toPlainText(text);
        out[i]!.toPlain.push(now() - t);
      }
    }
  } finally {
    done();
  }
  return out;
}

type Row = { id: string; content: string; mentions: { id: string; username?: string }[]; reactions: number };

/** Parses during re-renders of a 200-message window: a reaction change, a user lookup resolving, switching away and back. */
export async function windowParses(): Promise<{ initial: number; reaction: number; lookup: number; switchBack: number; drawMs: number }> {
  const rows: Row[] = Array.from({ length: 200 }, (_, i) => ({
    id: `w${i}`,
    content: `Message ${i} for <@window_user_${String(i % 7).padStart(6, "0")}> with **bold**, :joy: and \`code\` — ${i % 3 ? "#general" : "$x^2$"}`,
    mentions: i % 2 ? [{ id: `window_user_${String(i % 7).padStart(6, "0")}`, username: `user${i % 7}` }] : [],
    reactions: 0,
  }));
  const List = ({ list }: { list: Row[] }) => (
    <I18nProvider i18n={i18n}>
      {list.map((m) => (
        <article key={m.id} data-reactions={m.reactions}>
          <M.MarkdownRenderer content={m.content} mentions={m.mentions} />
        </article>
      ))}
    </I18nProvider>
  );
  const { root, done } = detachedRoot();
  try {
    M.clearTreeCache();
    let before = M.parseCount();
    const t = now();
    flushSync(() => root.render(<List list={rows} />));
    const drawMs = now() - t;
    const initial = M.parseCount() - before;
    before = M.parseCount();
    const reacted = rows.map((m, i) => (i === 10 ? { ...m, reactions: 1 } : m));
    flushSync(() => root.render(<List list={reacted} />));
    const reaction = M.parseCount() - before;
    // Unknown users are looked up once; wait for the answers to reach the chips.
    before = M.parseCount();
    await new Promise((r) => setTimeout(r, 1500));
    const lookup = M.parseCount() - before;
    before = M.parseCount();
    flushSync(() => root.render(<div>elsewhere</div>));
    flushSync(() => root.render(<List list={reacted} />));
    const switchBack = M.parseCount() - before;
    return { initial, reaction, lookup, switchBack, drawMs };
  } finally {
    done();
  }
}

/** Lookups the emoji resolver sends for a 200-message window holding 300 custom emoji it does not know. */
export async function emojiWindowRequests(resolverRequests: () => number): Promise<{ ids: number; requests: number }> {
  const rows = Array.from({ length: 200 }, (_, i) => {
    const ids = i < 100 ? [2 * i, 2 * i + 1] : [100 + i];
    return { id: `e${i}`, content: `Message ${i} ${ids.map((n) => `<:bench_${n}:benchwindow${String(n).padStart(4, "0")}>`).join(" ")}` };
  });
  const { root, done } = detachedRoot();
  try {
    const before = resolverRequests();
    flushSync(() =>
      root.render(
        <I18nProvider i18n={i18n}>
          {rows.map((m) => (
            <article key={m.id}>
              <M.MarkdownRenderer content={m.content} />
            </article>
          ))}
        </I18nProvider>,
      ),
    );
    // Longer than any batch wait, shorter than the first retry after a failure.
    await new Promise((r) => setTimeout(r, 1000));
    return { ids: 300, requests: resolverRequests() - before };
  } finally {
    done();
  }
}
