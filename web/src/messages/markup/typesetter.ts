// The maths typesetter, loaded with the first formula: its styles here, the typesetting in a
// worker, one formula at a time, each within a time and output budget. Results are kept by
// formula, so a message drawn again (scrolled back into view) typesets nothing.
import "katex/dist/katex.min.css";
import DOMPurify from "dompurify";
import { createLogger } from "../../core/logger";
import { MATH_BUDGET_MS, type MathJob, type MathReply } from "./mathOptions";

const log = /* @__PURE__ */ createLogger("Maths");

/** Sanitised markup; `error` when the typesetter cannot draw it at all; `over` past its budget. */
export type MathResult = { kind: "html"; html: string } | { kind: "error" } | { kind: "over" };

export interface MathWorker {
  postMessage(job: MathJob): void;
  terminate(): void;
  onmessage: ((e: MessageEvent<MathReply>) => void) | null;
  onerror: ((e: Event) => void) | null;
}

export const MATH_CACHE_SIZE = 1000;
const OVER: MathResult = { kind: "over" };
const ERROR: MathResult = { kind: "error" };

type Job = MathJob & { key: string };

export function createTypesetQueue(spawn: () => MathWorker, sanitize: (html: string) => string, budgetMs = MATH_BUDGET_MS) {
  const results = new Map<string, MathResult>();
  const waiting = new Map<string, ((r: MathResult) => void)[]>();
  const queue: Job[] = [];
  let worker: MathWorker | null = null;
  let ready = false;
  let broken = false;
  let current: Job | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let nextId = 1;

  const keyOf = (expr: string, display: boolean) => (display ? "D" : "I") + expr;

  function settle(key: string, r: MathResult) {
    results.set(key, r);
    if (results.size > MATH_CACHE_SIZE) results.delete(results.keys().next().value!);
    const fs = waiting.get(key) ?? [];
    waiting.delete(key);
    for (const f of fs) f(r);
  }

  function stopWorker() {
    clearTimeout(timer);
    worker?.terminate();
    worker = null;
    ready = false;
  }

  function giveUp(why: unknown) {
    // Without a worker formulas show as written; typesetting here would hold the page.
    log.warn("Maths cannot be typeset:", why);
    broken = true;
    stopWorker();
    const all = current ? [current, ...queue] : [...queue];
    current = null;
    queue.length = 0;
    for (const j of all) settle(j.key, OVER);
  }

  function startWorker() {
    let w: MathWorker;
    try {
      w = spawn();
    } catch (e) {
      giveUp(e);
      return;
    }
    worker = w;
    w.onmessage = (e) => {
      if (worker !== w) return;
      const d = e.data;
      if ("ready" in d) {
        ready = true;
        pump();
        return;
      }
      if (!current || d.id !== current.id) return;
      clearTimeout(timer);
      const j = current;
      current = null;
      settle(j.key, "html" in d ? { kind: "html", html: sanitize(d.html) } : "over" in d ? OVER : ERROR);
      pump();
    };
    w.onerror = (e) => worker === w && giveUp(e);
  }

  function pump() {
    if (current || !queue.length || broken) return;
    if (!worker) return startWorker();
    if (!ready) return;
    const j = queue.shift()!;
    current = j;
    worker.postMessage({ id: j.id, expr: j.expr, display: j.display });
    timer = setTimeout(() => {
      if (current !== j) return;
      current = null;
      // Still working: the only way to stop it is to end the worker; the next job starts a new one.
      stopWorker();
      settle(j.key, OVER);
      pump();
    }, budgetMs);
  }

  return {
    /** Forgets every result, so the next draw of any formula typesets it (benchmarks). */
    clearResults(): void {
      results.clear();
    },
    /** The result already known for this formula, if any. */
    peek(expr: string, display: boolean): MathResult | undefined {
      return results.get(keyOf(expr, display));
    },
    typeset(expr: string, display: boolean): Promise<MathResult> {
      const key = keyOf(expr, display);
      const known = results.get(key);
      if (known) return Promise.resolve(known);
      if (broken) return Promise.resolve(OVER);
      return new Promise((resolve) => {
        const fs = waiting.get(key);
        if (fs) return fs.push(resolve);
        waiting.set(key, [resolve]);
        queue.push({ id: nextId++, expr, display, key });
        pump();
      });
    },
  };
}

const shared = /* @__PURE__ */ createTypesetQueue(
  () => new Worker(new URL("./mathWorker.ts", import.meta.url), { type: "module" }) as unknown as MathWorker,
  (html) => DOMPurify.sanitize(html),
);

export const { peek, typeset, clearResults } = shared;
