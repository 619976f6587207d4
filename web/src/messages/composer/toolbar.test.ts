import { beforeAll, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import { guideSections } from "./guideRows";
import { toolTip } from "./toolbar";

beforeAll(() => initI18n());

describe("toolbar and formatting guide", () => {
  it("tooltips name the action, the marker and the shortcut", () => {
    expect(toolTip("bold", "**", "B")).toBe("Bold · **  Ctrl+B");
    expect(toolTip("strike", "~~")).toBe("Strikethrough · ~~");
  });

  it("has the three sections, the link to the platform's address and times one hour after opening", () => {
    const sections = guideSections(Date.UTC(2026, 0, 1) + 400, "https://corvel.test");
    expect(sections.map((s) => s.title)).toEqual(["Text", "Posts", "Extras"]);
    const unix = Date.UTC(2026, 0, 1) / 1000 + 3600;
    expect(sections[2]!.rows.map((r) => r.markup)).toEqual([`<t:${unix}:R>`, `<t:${unix}:F>`, ":tada:", "$e^{i\\pi} + 1 = 0$"]);
    expect(sections[0]!.rows.at(-1)).toEqual({ markup: "[link text](https://corvel.test)", block: false });
    expect(sections[1]!.rows.every((r) => r.block)).toBe(true);
    expect(sections[1]!.rows.map((r) => r.markup)).toContain("> [!TIP]\n> A helpful hint");
  });
});
