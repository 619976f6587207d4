import { beforeAll, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { replyPreview, slowmodeText } from "./composerTexts";

beforeAll(() => initI18n());

describe("composer texts", () => {
  it.each([
    [5, "Slowmode — 5s"],
    [59, "Slowmode — 59s"],
    [60, "Slowmode — 1:00"],
    [125, "Slowmode — 2:05"],
  ])("slow mode %i s reads %s", (s, text) => {
    expect(slowmodeText(s)).toBe(text);
  });

  it.each([
    [{ content: "x".repeat(81) }, { markup: `${"x".repeat(80)}...` }],
    [{ content: "short" }, { markup: "short" }],
    [{ attachments: [{ url: "a", filename: "a" }] }, { plain: "1 attachment" }],
    [{ attachments: [{ url: "a", filename: "a" }, { url: "b", filename: "b" }] }, { plain: "2 attachments" }],
    [{ stickerItems: [{ id: "s", url: "/x.gif" }] }, { plain: "GIF" }],
    [{ stickerItems: [{ id: "s", url: "/x.png" }] }, { plain: "Sticker" }],
    [{ embeds: [{ title: "News" }] }, { plain: "News" }],
    [{ embeds: [{}] }, { plain: "Link" }],
  ])("reply preview of %j", (m, want) => {
    expect(replyPreview({ id: "m", ...m } as never)).toEqual(want);
  });
});
