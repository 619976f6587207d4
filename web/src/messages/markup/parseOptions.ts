// What the page and the parse worker agree on: which texts are parsed off the page's thread,
// how long one may take there, and the messages between them.
import type { Token } from "marked";
import type { Surface } from "./types";

/**
 * Prepared texts longer than this are parsed in the worker; shorter ones (nearly every
 * message) parse on the page within a millisecond or two and draw in their first frame.
 */
export const OFF_THREAD_CHARS = 2_000;
/**
 * So are texts with lists nested this deep, or with this many characters that may start
 * markup (runs of `[`, `<`, `$` … cost the parser far more than their length).
 */
export const OFF_THREAD_NESTING = 32;
export const OFF_THREAD_MARKS = 128;

/** A text not parsed within this time in the worker stays as written. */
export const PARSE_BUDGET_MS = 1_500;

/** `emoji`: the server emoji the text may name, as [name, id, animated]. */
export type ParseJob = { id: number; text: string; surface: Surface; emoji: [string, string, boolean][] };
export type ParseReply = { ready: true } | { id: number; tokens: Token[] } | { id: number; over: true };
