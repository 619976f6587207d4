// Markdown toggles for the composer's toolbar and shortcuts. Each toggle is pure: it says
// which range of the text to replace, by what, and where the selection goes; `applyEdit`
// performs it through the browser's editing commands so Ctrl+Z undoes it.

export type Edit = {
  /** Range of the current text to replace. */
  start: number;
  end: number;
  insert: string;
  /** Selection in the text after the edit. */
  selStart: number;
  selEnd: number;
};

export type FormatAction = "bold" | "italic" | "underline" | "strike" | "spoiler" | "code" | "quote" | "link";

export const MARKERS: Record<Exclude<FormatAction, "quote" | "link" | "code">, string> = {
  bold: "**",
  italic: "*",
  underline: "__",
  strike: "~~",
  spoiler: "||",
};

// The run of `ch` ending just before `at` (backwards) or starting at `at` (forwards).
function runBack(text: string, at: number, ch: string): number {
  let n = 0;
  while (at - n - 1 >= 0 && text[at - n - 1] === ch) n++;
  return n;
}
function runFwd(text: string, at: number, ch: string): number {
  let n = 0;
  while (at + n < text.length && text[at + n] === ch) n++;
  return n;
}

// A lone `*` is italics only where its run of stars is odd (`*x*`, `***x***`), so the
// stars of `**bold**` are never read as italics.
function italicRun(n: number): boolean {
  return n % 2 === 1;
}

function inside(sel: string, marker: string): boolean {
  if (sel.length < marker.length * 2 || !sel.startsWith(marker) || !sel.endsWith(marker)) return false;
  if (marker !== "*") return true;
  return italicRun(runFwd(sel, 0, "*")) && italicRun(runBack(sel, sel.length, "*")) && sel.length > 2;
}

function around(text: string, start: number, end: number, marker: string): boolean {
  const m = marker.length;
  if (start < m || text.slice(start - m, start) !== marker || text.slice(end, end + m) !== marker) return false;
  if (marker !== "*") return true;
  return italicRun(runBack(text, start, "*")) && italicRun(runFwd(text, end, "*"));
}

/** Wraps the selection in `marker`, or unwraps it when it already is wrapped; trailing spaces stay outside. */
export function toggleWrap(text: string, selStart: number, selEnd: number, marker: string): Edit {
  const sel = text.slice(selStart, selEnd);
  const core = sel.replace(/[ \t]+$/, "");
  const coreEnd = selStart + core.length;
  const m = marker.length;
  if (core && inside(core, marker)) {
    const inner = core.slice(m, core.length - m);
    return { start: selStart, end: coreEnd, insert: inner, selStart, selEnd: selStart + inner.length };
  }
  if (around(text, selStart, coreEnd, marker)) {
    return { start: selStart - m, end: coreEnd + m, insert: core, selStart: selStart - m, selEnd: selStart - m + core.length };
  }
  return { start: selStart, end: coreEnd, insert: marker + core + marker, selStart: selStart + m, selEnd: selStart + m + core.length };
}

const FENCE = "```";

/** Inline code, or a fenced block when the selection spans lines. */
export function toggleCode(text: string, selStart: number, selEnd: number): Edit {
  const sel = text.slice(selStart, selEnd);
  if (!sel.includes("\n")) return toggleWrap(text, selStart, selEnd, "`");
  const open = `${FENCE}\n`;
  const close = `\n${FENCE}`;
  if (sel.startsWith(open) && sel.endsWith(close) && sel.length >= open.length + close.length) {
    const inner = sel.slice(open.length, sel.length - close.length);
    return { start: selStart, end: selEnd, insert: inner, selStart, selEnd: selStart + inner.length };
  }
  // The fence needs lines of its own.
  const lead = selStart > 0 && text[selStart - 1] !== "\n" ? "\n" : "";
  const tail = selEnd < text.length && text[selEnd] !== "\n" ? "\n" : "";
  const insert = `${lead}${open}${sel}${close}${tail}`;
  const at = selStart + lead.length + open.length;
  return { start: selStart, end: selEnd, insert, selStart: at, selEnd: at + sel.length };
}

/** `> ` on every line the selection touches: removed when all have it, added otherwise. */
export function toggleQuote(text: string, selStart: number, selEnd: number): Edit {
  const start = text.lastIndexOf("\n", selStart - 1) + 1;
  const nl = text.indexOf("\n", selEnd > selStart && text[selEnd - 1] === "\n" ? selEnd - 1 : selEnd);
  const end = nl < 0 ? text.length : nl;
  const lines = text.slice(start, end).split("\n");
  const all = lines.every((l) => l.startsWith("> "));
  const insert = lines.map((l) => (all ? l.slice(2) : l.startsWith("> ") ? l : `> ${l}`)).join("\n");
  return { start, end, insert, selStart: start, selEnd: start + insert.length };
}

const URL_ONLY = /^https?:\/\/\S+$/i;

/** A selected address becomes `[text](address)` with "text" selected; other text `[text](https://)` with the address selected. */
export function makeLink(text: string, selStart: number, selEnd: number, placeholder = "text"): Edit {
  const sel = text.slice(selStart, selEnd).trim();
  if (URL_ONLY.test(sel)) {
    const insert = `[${placeholder}](${sel})`;
    return { start: selStart, end: selEnd, insert, selStart: selStart + 1, selEnd: selStart + 1 + placeholder.length };
  }
  const label = sel || placeholder;
  const insert = `[${label}](https://)`;
  const at = selStart + label.length + 3;
  return { start: selStart, end: selEnd, insert, selStart: at, selEnd: at + "https://".length };
}

export function formatEdit(action: FormatAction, text: string, selStart: number, selEnd: number): Edit {
  if (action === "code") return toggleCode(text, selStart, selEnd);
  if (action === "quote") return toggleQuote(text, selStart, selEnd);
  if (action === "link") return makeLink(text, selStart, selEnd);
  return toggleWrap(text, selStart, selEnd, MARKERS[action]);
}

/** Applies an edit to a pure string (what the box will hold afterwards). */
export function applyToText(text: string, edit: Edit): string {
  return text.slice(0, edit.start) + edit.insert + text.slice(edit.end);
}

/**
 * Performs the edit in the box through `insertText`, which keeps the browser's undo
 * history; where that command is missing the text is set directly and an input event
 * tells the view.
 */
export function applyEdit(box: HTMLTextAreaElement, edit: Edit): void {
  box.focus();
  box.setSelectionRange(edit.start, edit.end);
  let done = false;
  try {
    done = edit.insert === "" && edit.start !== edit.end ? document.execCommand("delete", false) : document.execCommand("insertText", false, edit.insert);
  } catch {
    done = false;
  }
  if (!done) {
    box.setRangeText(edit.insert, edit.start, edit.end, "end");
    box.dispatchEvent(new Event("input", { bubbles: true }));
  }
  box.setSelectionRange(edit.selStart, edit.selEnd);
}

/** The shortcut letter of each toolbar action, with Ctrl (Cmd on Apple systems). */
export const SHORTCUTS: Partial<Record<FormatAction, string>> = { bold: "b", italic: "i", underline: "u" };

export function isApplePlatform(): boolean {
  return typeof navigator !== "undefined" && /Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent);
}
