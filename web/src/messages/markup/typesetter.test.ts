import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { MathJob, MathReply } from "./mathOptions";
import { createTypesetQueue, MATH_CACHE_SIZE, type MathWorker } from "./typesetter";

/** Stand-in workers: each records its jobs; the test answers them (or lets them run on). */
class FakeWorker implements MathWorker {
  static all: FakeWorker[] = [];
  jobs: MathJob[] = [];
  ended = false;
  onmessage: ((e: MessageEvent<MathReply>) => void) | null = null;
  onerror: ((e: Event) => void) | null = null;
  constructor() {
    FakeWorker.all.push(this);
  }
  postMessage(job: MathJob) {
    this.jobs.push(job);
  }
  terminate() {
    this.ended = true;
  }
  send(r: MathReply) {
    this.onmessage?.({ data: r } as MessageEvent<MathReply>);
  }
  answer(html: string) {
    this.send({ id: this.jobs.at(-1)!.id, html });
  }
}

const BUDGET = 100;
const queue = () =>
  createTypesetQueue(
    () => new FakeWorker(),
    (html) => html.replace(/<script>.*?<\/script>/g, ""),
    BUDGET,
  );
const settled = async () => {
  await vi.advanceTimersByTimeAsync(0);
};

beforeEach(() => {
  vi.useFakeTimers();
  FakeWorker.all = [];
});
afterEach(() => vi.useRealTimers());

describe("typesetting off the page's thread", () => {
  it("sends one formula at a time once the worker is ready, and sanitises what comes back", async () => {
    const q = queue();
    const a = q.typeset("a", false);
    const b = q.typeset("b", true);
    const w = FakeWorker.all[0]!;
    expect(w.jobs).toEqual([]);
    w.send({ ready: true });
    expect(w.jobs.map((j) => [j.expr, j.display])).toEqual([["a", false]]);
    w.answer("<b>a</b><script>x</script>");
    expect(w.jobs.map((j) => j.expr)).toEqual(["a", "b"]);
    w.answer("<i>b</i>");
    expect(await a).toEqual({ kind: "html", html: "<b>a</b>" });
    expect(await b).toEqual({ kind: "html", html: "<i>b</i>" });
  });

  it.each<[string, (w: FakeWorker) => void, string]>([
    ["too much output", (w) => w.send({ id: w.jobs[0]!.id, over: true }), "over"],
    ["a formula it cannot draw", (w) => w.send({ id: w.jobs[0]!.id, error: true }), "error"],
  ])("tells %s apart", async (_, reply, kind) => {
    const q = queue();
    const r = q.typeset("x", false);
    FakeWorker.all[0]!.send({ ready: true });
    reply(FakeWorker.all[0]!);
    expect((await r).kind).toBe(kind);
  });

  it("ends a worker that runs past the budget, shows that formula as written and goes on in a new worker", async () => {
    const q = queue();
    const slow = q.typeset("\\slow", false);
    const next = q.typeset("y", false);
    const first = FakeWorker.all[0]!;
    first.send({ ready: true });
    await vi.advanceTimersByTimeAsync(BUDGET - 1);
    expect(first.ended).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(first.ended).toBe(true);
    expect(await slow).toEqual({ kind: "over" });
    // A late answer of the ended worker changes nothing.
    first.answer("<b>late</b>");
    const second = FakeWorker.all[1]!;
    expect(second.jobs).toEqual([]);
    // The budget counts from the job's start: a worker's loading is not charged to it.
    await vi.advanceTimersByTimeAsync(BUDGET * 2);
    second.send({ ready: true });
    expect(second.jobs.map((j) => j.expr)).toEqual(["y"]);
    second.answer("<i>y</i>");
    expect(await next).toEqual({ kind: "html", html: "<i>y</i>" });
    expect(q.peek("\\slow", false)).toEqual({ kind: "over" });
  });

  it("keeps results, so a formula drawn again or twice at once is typeset once", async () => {
    const q = queue();
    const one = q.typeset("z", false);
    const two = q.typeset("z", false);
    const shown = q.typeset("z", true);
    const w = FakeWorker.all[0]!;
    w.send({ ready: true });
    w.answer("<i>z</i>");
    w.answer("<div>z</div>");
    await Promise.all([one, two, shown]);
    expect(w.jobs.map((j) => [j.expr, j.display])).toEqual([
      ["z", false],
      ["z", true],
    ]);
    expect(q.peek("z", false)).toEqual({ kind: "html", html: "<i>z</i>" });
    expect(await q.typeset("z", false)).toEqual({ kind: "html", html: "<i>z</i>" });
    expect(w.jobs).toHaveLength(2);
  });

  it("holds a bounded number of results, dropping the oldest", async () => {
    const q = queue();
    void q.typeset("f0", false);
    const w = FakeWorker.all[0]!;
    w.send({ ready: true });
    for (let i = 0; i <= MATH_CACHE_SIZE; i++) {
      if (i > 0) void q.typeset(`f${i}`, false);
      w.answer(`<i>${i}</i>`);
    }
    await settled();
    expect(q.peek("f0", false)).toBeUndefined();
    expect(q.peek("f1", false)).toEqual({ kind: "html", html: "<i>1</i>" });
    expect(q.peek(`f${MATH_CACHE_SIZE}`, false)).toBeDefined();
  });

  it.each<[string, () => MathWorker]>([
    [
      "cannot be made",
      () => {
        throw new Error("no workers here");
      },
    ],
    ["fails to load", () => new FakeWorker()],
  ])("shows formulas as written when the worker %s, without typesetting on the page", async (_, spawn) => {
    const q = createTypesetQueue(spawn, (h) => h, BUDGET);
    const a = q.typeset("a", false);
    FakeWorker.all[0]?.onerror?.(new Event("error"));
    expect(await a).toEqual({ kind: "over" });
    expect(await q.typeset("b", false)).toEqual({ kind: "over" });
  });
});
