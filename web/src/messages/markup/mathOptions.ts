// What the typesetter may do with other people's formulas: no commands that fetch or link,
// bounded sizes and macro expansion; and how much of its time and output one formula may take.
export const KATEX_OPTIONS = { throwOnError: false, strict: false, trust: false, maxSize: 10, maxExpand: 256 } as const;

/** A formula not typeset within this time shows as its source text. */
export const MATH_BUDGET_MS = 500;
/** Nor one whose markup is longer than this. */
export const MAX_MATH_OUTPUT = 100_000;

export type MathJob = { id: number; expr: string; display: boolean };
export type MathReply = { ready: true } | { id: number; html: string } | { id: number; over: true } | { id: number; error: true };
