import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { EmojiText } from "./EmojiText";
import { emojiRuns, type EmojiRun } from "./emojiRuns";

// Each run as the text it came from, emoji marked with their atlas key.
const shape = (runs: EmojiRun[]) => runs.map((r) => (typeof r === "string" ? r : `[${r.key}${r.tones ? " tones" : ""}]`));

describe("emoji runs", () => {
  it.each([
    ["plain text stays one run", "hello there", ["hello there"]],
    ["an arrow is text", "a → b", ["a → b"]],
    ["an emoji between words", "hi 😀 you", ["hi ", "[1f600]", " you"]],
    ["neighbours are two pictures", "😂😂", ["[1f602]", "[1f602]"]],
    ["a heart needs its VS16", "❤ and ❤️", ["❤ and ", "[2764-fe0f]"]],
    ["© alone is text, with VS16 a picture", "©©️", ["©", "[00a9-fe0f]"]],
    ["digits and # are text", "#1", ["#1"]],
    ["a keycap without VS16 is still a keycap", "#⃣", ["[0023-fe0f-20e3]"]],
    ["a tone takes the tone atlas", "👍🏽", ["[1f44d tones]"]],
    ["a tone on a sequence whose VS16 moved", "🕵🏻‍♂️", ["[1f575-fe0f-200d-2642-fe0f tones]"]],
    ["a family is one picture", "👨‍👩‍👧", ["[1f468-200d-1f469-200d-1f467]"]],
    ["a flag is one picture", "🇫🇷", ["[1f1eb-1f1f7]"]],
    ["a lone tone modifier is text", "x🏽", ["x🏽"]],
    ["a sequence the atlas lacks stays text", "🙂‍↔️", ["🙂‍↔️"]],
  ])("%s", (_, text, want) => {
    const runs = emojiRuns(text);
    expect(shape(runs)).toEqual(want);
    expect(runs.map((r) => (typeof r === "string" ? r : r.text)).join("")).toBe(text);
  });
});

describe("emoji cells", () => {
  // Known cells: 😀 0, 😂 7, 👍 141 and ❤️ 503 of the 44-column atlas; 👍 in tones 1 to 5 is 135 to 139 of the 40-column one.
  it.each([
    ["😀", false, 0, 0],
    ["😂", false, 7, 0],
    ["👍", false, 9, 3],
    ["❤️", false, 19, 11],
    ["👍🏻", true, 15, 3],
    ["👍🏿", true, 19, 3],
  ])("%s is drawn from column and row of its atlas", (text, tones, column, row) => {
    expect(emojiRuns(text)).toEqual([expect.objectContaining({ text, tones, column, row })]);
  });
});

describe("EmojiText", () => {
  it("draws each emoji as a picture whose text is the emoji, the rest as it is", () => {
    const { container } = render(
      <p>
        <EmojiText text="gg 👍🏽 wp ❤️" />
      </p>,
    );
    const pictures = [...container.querySelectorAll('[role="img"]')];
    expect(pictures.map((p) => [p.getAttribute("aria-label"), p.textContent, p.getAttribute("data-emoji")])).toEqual([
      ["👍🏽", "👍🏽", "1f44d"],
      ["❤️", "❤️", "2764-fe0f"],
    ]);
    expect(pictures[0]!.className).toBe("emoji emoji--tones");
    expect(container.textContent).toBe("gg 👍🏽 wp ❤️");
  });

  it("adds no element to text without emoji", () => {
    const { container } = render(
      <p>
        <EmojiText text="just words" />
      </p>,
    );
    expect(container.innerHTML).toBe("<p>just words</p>");
  });
});
