import { describe, expect, it } from "vitest";
import { minimalStandard, placeholderRows } from "./placeholders";

describe("placeholder rows", () => {
  it("follow the minimal standard generator", () => {
    const r = minimalStandard(1);
    expect([r(), r(), r()].map((v) => Math.round(v * 2_147_483_647))).toEqual([16807, 282475249, 1622650073]);
  });

  it.each([
    // offset, first row as drawn from seed offset + 1
    [0, { nameWidth: 60, lineWidths: [65], media: null }],
    [100, { nameWidth: 60, lineWidths: [57], media: null }],
    [200, { nameWidth: 60, lineWidths: [50, 44], media: { width: 142, height: 134 } }],
  ])("offset %i: the rows are fixed and the same on every call", (offset, firstRow) => {
    const rows = placeholderRows(12, offset);
    expect(rows).toHaveLength(12);
    expect(rows[0]).toEqual(firstRow);
    expect(placeholderRows(12, offset)).toEqual(rows);
    for (const row of rows) {
      expect(row.nameWidth).toBeGreaterThanOrEqual(60);
      expect(row.nameWidth).toBeLessThan(140);
      expect(row.lineWidths.length).toBeGreaterThanOrEqual(1);
      expect(row.lineWidths.length).toBeLessThanOrEqual(3);
    }
  });

  it("differ between offsets and between rows", () => {
    expect(placeholderRows(6, 100)).not.toEqual(placeholderRows(6, 0));
    const rows = placeholderRows(4, 200);
    expect(new Set(rows.map((r) => JSON.stringify(r))).size).toBe(4);
  });
});
