import { describe, expect, it } from "vitest";
import { DEFAULT_THEME_COLORS, EDITOR_CATEGORIES, THEME_COLOR_FIELDS, THEME_FIELD_GROUPS } from "../ui/theme/fields";
import { categoryMarker, draftProblem, draftRecord, draftValues, withLeadingHash } from "./themeDraft";

describe("theme editor checks", () => {
  it("has 39 fields in the seven groups' order and six categories over existing fields", () => {
    expect(THEME_COLOR_FIELDS).toHaveLength(39);
    const groups = THEME_COLOR_FIELDS.map((f) => f.group).filter((g, i, all) => all.indexOf(g) === i);
    expect(groups).toEqual(THEME_FIELD_GROUPS);
    expect(THEME_FIELD_GROUPS.map((g) => THEME_COLOR_FIELDS.filter((f) => f.group === g).length)).toEqual([9, 3, 8, 2, 6, 8, 3]);
    for (const c of EDITOR_CATEGORIES) {
      expect(c.fields).toEqual(c.fields.filter((k) => THEME_COLOR_FIELDS.find((f) => f.key === k)?.category === c.name));
      expect(THEME_COLOR_FIELDS.filter((f) => f.category === c.name)).toHaveLength(c.fields.length);
    }
  });

  it.each([
    ["a1b2c3", "#a1b2c3"],
    ["  a1b2c3 ", "#a1b2c3"],
    ["#a1b2c3", "#a1b2c3"],
    ["", ""],
  ])("leaving the box turns %j into %j", (typed, shown) => {
    expect(withLeadingHash(typed)).toBe(shown);
  });

  it.each([
    ["a blank name", "  ", {}, { kind: "name" }],
    ["five digits", "Mine", { accent_color: "#12345" }, { kind: "hex", label: "Accent" }],
    ["no hash", "Mine", { color_info: "8ab9e6" }, { kind: "hex", label: "Info" }],
    ["the first bad field in field order", "Mine", { color_info: "x", primary_color: "#zzzzzz" }, { kind: "hex", label: "Channel Sidebar" }],
    ["an emptied field", "Mine", { accent_color: "" }, null],
    ["all defaults", "Mine", {}, null],
  ])("%s", (_name, name, changed, problem) => {
    expect(draftProblem(name, { ...draftValues(), ...changed })).toEqual(problem);
  });

  it("saves the trimmed name and all 39 fields, a theme's colours over the defaults", () => {
    const values = draftValues({ theme_id: "t", name: "x", accent_color: "#010101", status: "approved" });
    const record = draftRecord("  Night Shift ", values);
    expect(Object.keys(record)).toEqual(["name", ...THEME_COLOR_FIELDS.map((f) => f.key)]);
    expect(record).toMatchObject({ name: "Night Shift", accent_color: "#010101", background_color: DEFAULT_THEME_COLORS.background_color });
  });

  it("marks a category with its field's value, or the default while that is invalid", () => {
    const advanced = EDITOR_CATEGORIES.find((c) => c.name === "Advanced")!;
    expect(categoryMarker(advanced, { color_warning: "#abcdef" })).toBe("#abcdef");
    expect(categoryMarker(advanced, { color_warning: "#abc" })).toBe("#e0ad45");
  });
});
