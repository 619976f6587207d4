import { afterEach, describe, expect, it } from "vitest";
import { NAV_SEARCH_ATTR, escapeClosesSettings } from "./escapeRule";

const calm = { accountDirty: false, cropperOpen: false };
const esc = { key: "Escape", defaultPrevented: false };

afterEach(() => {
  document.body.innerHTML = "";
});

function focusOn(html: string): void {
  document.body.innerHTML = html;
  (document.body.querySelector("[data-focus]") as HTMLElement).focus();
}

describe("Escape closes the settings screen", () => {
  it.each<[string, string, boolean]>([
    ["nothing focused", "", true],
    ["a button focused", `<button data-focus>x</button>`, true],
    ["a switch or a box focused", `<input type="checkbox" data-focus>`, true],
    ["an empty search box", `<input type="search" ${NAV_SEARCH_ATTR} data-focus>`, true],
    ["a search box holding text", `<input type="search" ${NAV_SEARCH_ATTR} value="sec" data-focus>`, false],
    ["another text field, even empty", `<input data-focus>`, false],
    ["a password field", `<input type="password" data-focus>`, false],
    ["a text area", `<textarea data-focus></textarea>`, false],
    ["a select", `<select data-focus><option>a</option></select>`, false],
    ["an editable element", `<div contenteditable="true" tabindex="0" data-focus></div>`, false],
    ["an open dialog", `<div role="dialog"></div>`, false],
    ["a modal flag", `<div aria-modal="true"></div>`, false],
  ])("%s: %s", (_n, html, closes) => {
    if (html.includes("data-focus")) focusOn(html);
    else document.body.innerHTML = html;
    // jsdom has no layout, so contenteditable is read from the attribute.
    const editable = document.querySelector("[contenteditable]") as HTMLElement | null;
    if (editable) Object.defineProperty(editable, "isContentEditable", { value: true });
    expect(escapeClosesSettings(esc, calm)).toBe(closes);
  });

  it.each<[string, Partial<typeof esc>, Partial<typeof calm>]>([
    ["an event already handled", { defaultPrevented: true }, {}],
    ["another key", { key: "Enter" }, {}],
    ["the cropper open", {}, { cropperOpen: true }],
    ["unsaved account changes", {}, { accountDirty: true }],
  ])("stays for %s", (_n, event, guards) => {
    expect(escapeClosesSettings({ ...esc, ...event }, { ...calm, ...guards })).toBe(false);
  });
});
