import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createSelfSizer } from "./selfSizing";

function setup(setSize = vi.fn(() => Promise.resolve())) {
  const reanchor = vi.fn();
  const onResizeError = vi.fn();
  const sizer = createSelfSizer({ setSize, reanchor, onResizeError });
  return { sizer, setSize, reanchor, onResizeError };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("overlay self-sizing", () => {
  it("grows at once, rounding up and padding by 12, and re-anchors 250 ms after", () => {
    const { sizer, setSize, reanchor } = setup();
    sizer.observe(200.2, 100);
    expect(setSize).toHaveBeenCalledWith(213, 112);
    vi.advanceTimersByTime(249);
    expect(reanchor).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(reanchor).toHaveBeenCalledTimes(1);
  });

  it("clamps to 480 × 520 and ignores empty boxes", () => {
    const { sizer, setSize } = setup();
    sizer.observe(0, 300);
    sizer.observe(300, 0);
    expect(setSize).not.toHaveBeenCalled();
    sizer.observe(1000, 2000);
    expect(setSize).toHaveBeenCalledWith(480, 520);
  });

  it("ignores changes under 4 px in both directions", () => {
    const { sizer, setSize } = setup();
    sizer.observe(200, 100);
    sizer.observe(203, 97);
    expect(setSize).toHaveBeenCalledTimes(1);
    sizer.observe(200, 104);
    expect(setSize).toHaveBeenCalledTimes(2);
  });

  it("shrinks 300 ms late; a newer shrink replaces it and a growth cancels it", () => {
    const { sizer, setSize, reanchor } = setup();
    sizer.observe(300, 300);
    setSize.mockClear();
    sizer.observe(250, 250);
    vi.advanceTimersByTime(200);
    sizer.observe(200, 200);
    vi.advanceTimersByTime(299);
    expect(setSize).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(setSize).toHaveBeenCalledExactlyOnceWith(212, 212);
    vi.advanceTimersByTime(250);
    expect(reanchor).toHaveBeenCalledTimes(2); // after the growth, after the shrink

    setSize.mockClear();
    sizer.observe(150, 150);
    sizer.observe(150, 300);
    expect(setSize).toHaveBeenCalledExactlyOnceWith(162, 312);
    vi.advanceTimersByTime(1000);
    expect(setSize).toHaveBeenCalledTimes(1);
  });

  it("re-anchors once per quiet period and reports a failed resize", async () => {
    const { sizer, reanchor, onResizeError } = setup(vi.fn(() => Promise.reject("no window")));
    sizer.observe(100, 100);
    vi.advanceTimersByTime(100);
    sizer.observe(200, 200);
    vi.advanceTimersByTime(100);
    sizer.observe(300, 300);
    vi.advanceTimersByTime(250);
    expect(reanchor).toHaveBeenCalledTimes(1);
    await vi.runAllTimersAsync();
    expect(onResizeError).toHaveBeenCalledWith("no window");
  });

  it("does nothing after disposal", () => {
    const { sizer, setSize, reanchor } = setup();
    sizer.observe(300, 300);
    sizer.observe(100, 100);
    sizer.dispose();
    vi.advanceTimersByTime(1000);
    expect(setSize).toHaveBeenCalledTimes(1);
    expect(reanchor).not.toHaveBeenCalled();
  });
});
