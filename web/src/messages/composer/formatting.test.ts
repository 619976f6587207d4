import { describe, expect, it } from "vitest";
import { applyToText, formatEdit, type FormatAction } from "./formatting";

// `[` and `]` mark the selection, before and after.
function run(action: FormatAction, marked: string): string {
  const start = marked.indexOf("[");
  const end = marked.indexOf("]") - 1;
  const text = marked.replace("[", "").replace("]", "");
  const edit = formatEdit(action, text, start, end);
  const out = applyToText(text, edit);
  return `${out.slice(0, edit.selStart)}[${out.slice(edit.selStart, edit.selEnd)}]${out.slice(edit.selEnd)}`;
}

describe("formatting toggles", () => {
  it.each<[FormatAction, string, string]>([
    ["bold", "say [hi] now", "say **[hi]** now"],
    ["bold", "say **[hi]** now", "say [hi] now"],
    ["bold", "say [**hi**] now", "say [hi] now"],
    ["bold", "[hi  ]x", "**[hi]**  x"],
    ["italic", "[hi]", "*[hi]*"],
    ["italic", "*[hi]*", "[hi]"],
    ["italic", "**[hi]**", "***[hi]***"],
    ["italic", "[**hi**]", "*[**hi**]*"],
    ["underline", "[u]", "__[u]__"],
    ["strike", "[s]", "~~[s]~~"],
    ["spoiler", "||[s]||", "[s]"],
    ["code", "[x]", "`[x]`"],
    ["code", "a\n[one\ntwo]", "a\n```\n[one\ntwo]\n```"],
    ["quote", "[one\ntwo]", "[> one\n> two]"],
    ["quote", "[> one\n> two]", "[one\ntwo]"],
    ["quote", "[> one\ntwo]", "[> one\n> two]"],
    ["link", "[https://corvel.test/a]", "[[text]](https://corvel.test/a)"],
    ["link", "[docs]", "[docs]([https://])"],
  ])("%s on %j gives %j", (action, before, after) => {
    expect(run(action, before)).toBe(after);
  });

  it("Ctrl+B twice on the same selection gives the text back", () => {
    const once = run("bold", "a [word] b");
    expect(run("bold", once)).toBe("a [word] b");
  });
});
