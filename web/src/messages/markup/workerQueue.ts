// One worker doing costly jobs off the page's thread, one job at a time, each within a time
// budget; results are kept by key, so the same job asked again runs nothing. The worker says
// `{ ready: true }` once loaded and answers each job `{ id, ... }`.
import { createLogger } from "../../core/logger";

const log = /* @__PURE__ */ createLogger("Worker");

export interface JobWorker<J, R> {
  postMessage(job: J): void;
  terminate(): void;
  onmessage: ((e: MessageEvent<R>) => void) | null;
  onerror: ((e: Event) => void) | null;
}

export type QueueOptions<J, R, T> = {
  spawn: () => JobWorker<J & { id: number }, R | { ready: true }>;
  budgetMs: number;
  cacheSize: number;
  /** The result of an answer. */
  read: (reply: R) => T;
  /** The result of a job over its budget, or of any job once no worker can run. */
  over: T;
  /** What the log calls these jobs. */
  what: string;
};

export function createWorkerQueue<J extends object, R extends { id: number }, T>(o: QueueOptions<J, R, T>) {
  type Job = { id: number; key: string; job: J };
  type W = ReturnType<QueueOptions<J, R, T>["spawn"]>;
  const results = new Map<string, T>();
  const waiting = new Map<string, ((r: T) => void)[]>();
  const queue: Job[] = [];
  let worker: W | null = null;
  let ready = false;
  let broken = false;
  let current: Job | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let nextId = 1;

  function settle(key: string, r: T) {
    results.set(key, r);
    if (results.size > o.cacheSize) results.delete(results.keys().next().value!);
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
    // Without a worker the jobs' inputs show as written; doing them here would hold the page.
    log.warn(`No worker for ${o.what}:`, why);
    broken = true;
    stopWorker();
    const all = current ? [current, ...queue] : [...queue];
    current = null;
    queue.length = 0;
    for (const j of all) settle(j.key, o.over);
  }

  function startWorker() {
    let w: W;
    try {
      w = o.spawn();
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
      settle(j.key, o.read(d));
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
    worker.postMessage({ ...j.job, id: j.id });
    timer = setTimeout(() => {
      if (current !== j) return;
      current = null;
      // Still working: the only way to stop it is to end the worker; the next job starts a new one.
      stopWorker();
      settle(j.key, o.over);
      pump();
    }, o.budgetMs);
  }

  return {
    /** Forgets every result, so the next ask of any job runs it (benchmarks). */
    clearResults(): void {
      results.clear();
    },
    /** The result already known for this key, if any. */
    peek(key: string): T | undefined {
      return results.get(key);
    },
    run(key: string, job: J): Promise<T> {
      const known = results.get(key);
      if (known !== undefined) return Promise.resolve(known);
      if (broken) return Promise.resolve(o.over);
      return new Promise((resolve) => {
        const fs = waiting.get(key);
        if (fs) return fs.push(resolve);
        waiting.set(key, [resolve]);
        queue.push({ id: nextId++, key, job });
        pump();
      });
    },
  };
}
