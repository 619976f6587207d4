import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const html = readFileSync(resolve(__dirname, "../../../index.html"), "utf8");
const script = readFileSync(resolve(__dirname, "splash.js"), "utf8");

type Splash = { show(label?: string, extra?: { note?: string; version?: string }): void; hide(): void };

function splashMarkup(): string {
  const m = /<div id="boot-splash"[\s\S]*?<!-- inline-script/.exec(html);
  return m![0].replace("<!-- inline-script", "");
}

function boot(opts: { motion: boolean }): { splash: Splash; el: HTMLElement } {
  document.body.innerHTML = splashMarkup();
  const proto = SVGElement.prototype as unknown as { animate?: unknown };
  if (opts.motion) proto.animate = vi.fn(() => ({ cancel() {} }));
  else delete proto.animate;
  window.matchMedia = ((q: string) => ({ matches: !opts.motion && q.includes("reduce") })) as never;
  new Function(script)();
  const splash = (window as unknown as { __corvelSplash: Splash }).__corvelSplash;
  return { splash, el: document.getElementById("boot-splash")! };
}

const gone = (el: HTMLElement) => el.style.display === "none";
const fading = (el: HTMLElement) => el.hasAttribute("data-fading");

describe("boot splash", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("draws the scene and exposes the global", () => {
    const { el } = boot({ motion: true });
    expect(document.getElementById("boot-splash-art")).not.toBeNull();
    expect(el.querySelector(".boot-status")!.textContent).toBe("Heading downstairs…");
    expect(el.querySelector(".boot-fill")!.hasAttribute("data-running")).toBe(true);
  });

  it("a hide 200 ms after the introduction began keeps the splash until 1350 ms", () => {
    const { splash, el } = boot({ motion: true });
    vi.advanceTimersByTime(200);
    splash.hide();
    vi.advanceTimersByTime(1149);
    expect(el.querySelector<HTMLElement>(".boot-fill")!.style.width).toBe("");
    expect(fading(el)).toBe(false);
    vi.advanceTimersByTime(1); // 1350: the bar completes
    expect(el.querySelector<HTMLElement>(".boot-fill")!.style.width).toBe("100%");
    vi.advanceTimersByTime(180); // then the fade begins
    expect(fading(el)).toBe(true);
    expect(gone(el)).toBe(false);
    vi.advanceTimersByTime(319);
    expect(gone(el)).toBe(false);
    vi.advanceTimersByTime(1);
    expect(gone(el)).toBe(true);
    expect(document.getElementById("boot-splash-art")).toBeNull();
  });

  it("hides at once when the introduction did not run (reduced motion)", () => {
    const { splash, el } = boot({ motion: false });
    splash.hide();
    vi.advanceTimersByTime(500);
    expect(gone(el)).toBe(true);
  });

  it("show during the fade-out cancels the removal", () => {
    const { splash, el } = boot({ motion: false });
    splash.hide();
    vi.advanceTimersByTime(250);
    expect(fading(el)).toBe(true);
    splash.show();
    vi.advanceTimersByTime(5000);
    expect(fading(el)).toBe(false);
    expect(gone(el)).toBe(false);
  });

  it("show on a hidden splash draws it lit with its extra lines; an empty show keeps the label", () => {
    const { splash, el } = boot({ motion: true });
    splash.hide();
    vi.advanceTimersByTime(3000);
    expect(gone(el)).toBe(true);
    const animate = (SVGElement.prototype as unknown as { animate: ReturnType<typeof vi.fn> }).animate;
    animate.mockClear();
    splash.show("Updating", { note: "Line one\nLine two", version: "1.7.22" });
    expect(gone(el)).toBe(false);
    expect(animate).not.toHaveBeenCalled(); // already lit: no introduction
    expect(document.getElementById("boot-splash-art")).not.toBeNull();
    const note = el.querySelector<HTMLElement>(".boot-note")!;
    const version = el.querySelector<HTMLElement>(".boot-version")!;
    expect([note.hidden, note.textContent, version.hidden, version.textContent]).toEqual([
      false,
      "Line one\nLine two",
      false,
      "1.7.22",
    ]);
    splash.show("");
    expect(el.querySelector(".boot-status")!.textContent).toBe("Updating");
    expect([note.hidden, version.hidden]).toEqual([true, true]);
    // The second showing ran no introduction, so a hide does not wait for it.
    splash.hide();
    vi.advanceTimersByTime(500);
    expect(gone(el)).toBe(true);
  });

  it("hide on a hidden splash does nothing", () => {
    const { splash, el } = boot({ motion: false });
    splash.hide();
    vi.advanceTimersByTime(1000);
    splash.hide();
    vi.advanceTimersByTime(1000);
    expect(gone(el)).toBe(true);
  });
});
