// The parse worker's answer to one job (kept apart from the worker's wiring so the page's
// tests can run it in-process).
import { withEmojiNames } from "./emojiNames";
import { parseTokens } from "./lexer";
import type { ParseJob, ParseReply } from "./parseOptions";

export function answerParse({ id, text, surface, emoji }: ParseJob): Exclude<ParseReply, { ready: true }> {
  try {
    return { id, tokens: withEmojiNames(emoji, () => parseTokens(text, surface)) };
  } catch {
    // Too deep or too costly: shown as written.
    return { id, over: true };
  }
}
