// Long message texts are parsed in a worker, one at a time, each within a time budget; the
// trees are kept per text, so a message scrolled back into view parses nothing.
import type { Token } from "marked";
import { namedEmoji } from "./customShortcodes";
import { nestedAtLeast } from "./lexer";
import { OFF_THREAD_CHARS, OFF_THREAD_MARKS, OFF_THREAD_NESTING, PARSE_BUDGET_MS, type ParseJob, type ParseReply } from "./parseOptions";
import type { Surface } from "./types";
import { createWorkerQueue, type JobWorker } from "./workerQueue";

/** The text's tree, or `over` when it is shown as written (too costly, too deep, no worker). */
export type ParseResult = { kind: "tokens"; tokens: Token[] } | { kind: "over" };

export type ParseWorker = JobWorker<ParseJob, ParseReply>;

const DEEP = /* @__PURE__ */ nestedAtLeast(OFF_THREAD_NESTING);
const MARK = /[[\]<>$|*_~`:@#&!\\]/g;

/** Whether a prepared text is parsed in the worker rather than on the page. */
export function parsesOffThread(text: string): boolean {
  if (text.length > OFF_THREAD_CHARS || DEEP.test(text)) return true;
  let marks = 0;
  MARK.lastIndex = 0;
  while (MARK.exec(text) && ++marks < OFF_THREAD_MARKS);
  return marks >= OFF_THREAD_MARKS;
}

export const PARSED_CACHE_SIZE = 200;
const OVER: ParseResult = { kind: "over" };

type Answer = Exclude<ParseReply, { ready: true }>;

export function createParseQueue(spawn: () => ParseWorker, budgetMs = PARSE_BUDGET_MS) {
  const q = createWorkerQueue<Omit<ParseJob, "id">, Answer, ParseResult>({
    spawn,
    budgetMs,
    cacheSize: PARSED_CACHE_SIZE,
    read: (d) => ("tokens" in d ? { kind: "tokens", tokens: d.tokens } : OVER),
    over: OVER,
    what: "message text",
  });
  // `variant` tells apart parses that depend on the server emoji known (see customShortcodes.ts).
  const keyOf = (text: string, surface: Surface, variant: number) => `${surface}\u0000${variant}\u0000${text}`;
  return {
    /** Forgets every tree, so the next draw of any long text parses it (benchmarks). */
    clearResults: q.clearResults,
    /** The result already known for this text, if any. */
    peek: (text: string, surface: Surface, variant: number): ParseResult | undefined => q.peek(keyOf(text, surface, variant)),
    parse: (text: string, surface: Surface, variant: number): Promise<ParseResult> =>
      q.run(keyOf(text, surface, variant), { text, surface, emoji: namedEmoji(text) }),
  };
}

const shared = /* @__PURE__ */ createParseQueue(() => new Worker(new URL("./parseWorker.ts", import.meta.url), { type: "module" }) as unknown as ParseWorker);

export const { peek: peekParsed, parse: parseOffThread, clearResults: clearParsed } = shared;
