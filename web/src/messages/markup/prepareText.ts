// Text as the parser gets it: long texts cut, `>>> ` quoting the whole text, and quote
// nesting held to a depth the views can draw.
export const MAX_TEXT_LENGTH = 40_000;

const DEEP_QUOTE = /^([ \t]*(?:>[ \t]?){3}>)(?:[ \t]*>)+/gm;

export function prepareText(text: string): string {
  let out = text.length > MAX_TEXT_LENGTH ? text.slice(0, MAX_TEXT_LENGTH) + "…" : text;
  if (out.startsWith(">>> ")) {
    out = out
      .slice(4)
      .split("\n")
      .map((line) => "> " + line)
      .join("\n");
  }
  return out.replace(DEEP_QUOTE, "$1");
}
