// The maths typesetter, loaded with the first formula: its styles here, the typesetting in a
// worker, one formula at a time, each within a time and output budget. Results are kept by
// formula, so a message drawn again (scrolled back into view) typesets nothing.
import "katex/dist/katex.min.css";
import DOMPurify from "dompurify";
import { MATH_BUDGET_MS, type MathJob, type MathReply } from "./mathOptions";
import { createWorkerQueue, type JobWorker } from "./workerQueue";

/** Sanitised markup; `error` when the typesetter cannot draw it at all; `over` past its budget. */
export type MathResult = { kind: "html"; html: string } | { kind: "error" } | { kind: "over" };

export type MathWorker = JobWorker<MathJob, MathReply>;

export const MATH_CACHE_SIZE = 1000;
const OVER: MathResult = { kind: "over" };
const ERROR: MathResult = { kind: "error" };

type Answer = Exclude<MathReply, { ready: true }>;

export function createTypesetQueue(spawn: () => MathWorker, sanitize: (html: string) => string, budgetMs = MATH_BUDGET_MS) {
  const q = createWorkerQueue<Omit<MathJob, "id">, Answer, MathResult>({
    spawn,
    budgetMs,
    cacheSize: MATH_CACHE_SIZE,
    read: (d) => ("html" in d ? { kind: "html", html: sanitize(d.html) } : "over" in d ? OVER : ERROR),
    over: OVER,
    what: "maths",
  });
  const keyOf = (expr: string, display: boolean) => (display ? "D" : "I") + expr;
  return {
    /** Forgets every result, so the next draw of any formula typesets it (benchmarks). */
    clearResults: q.clearResults,
    /** The result already known for this formula, if any. */
    peek: (expr: string, display: boolean): MathResult | undefined => q.peek(keyOf(expr, display)),
    typeset: (expr: string, display: boolean): Promise<MathResult> => q.run(keyOf(expr, display), { expr, display }),
  };
}

const shared = /* @__PURE__ */ createTypesetQueue(
  () => new Worker(new URL("./mathWorker.ts", import.meta.url), { type: "module" }) as unknown as MathWorker,
  (html) => DOMPurify.sanitize(html),
);

export const { peek, typeset, clearResults } = shared;
