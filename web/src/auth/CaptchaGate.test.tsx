import { createRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, waitFor } from "@testing-library/react";
import { ApiError } from "../core/api/apiError";
import { CaptchaGate, type CaptchaHandle } from "./CaptchaGate";
import { fetchCaptchaConfig } from "./api";

vi.mock("./api", () => ({ fetchCaptchaConfig: vi.fn() }));
const logged = vi.hoisted(() => ({ warn: vi.fn() }));
vi.mock("../core/logger", () => ({ createLogger: () => ({ warn: logged.warn, log: vi.fn(), error: vi.fn() }) }));
const config = vi.mocked(fetchCaptchaConfig);

type Options = { sitekey: string; theme: string; callback: (t: string) => void; "expired-callback": () => void };
let rendered: { container: HTMLElement; options: Options }[];
const widget = { render: vi.fn(), reset: vi.fn(), remove: vi.fn() };

beforeEach(() => {
  rendered = [];
  widget.render.mockImplementation((container: HTMLElement, options: Options) => {
    rendered.push({ container, options });
    return "w1";
  });
  (window as unknown as { turnstile?: unknown }).turnstile = widget;
});
afterEach(() => {
  vi.clearAllMocks();
  delete (window as unknown as { turnstile?: unknown }).turnstile;
});

async function mount() {
  const ref = createRef<CaptchaHandle>();
  const view = render(<CaptchaGate ref={ref} />);
  await act(async () => {});
  return { ref, view };
}

describe("captcha gate", () => {
  it.each([
    ["a refusal", () => Promise.reject(new ApiError("HTTP 404", 404))],
    ["no answer", () => Promise.resolve(null)],
    ["enabled without a key", () => Promise.resolve({ enabled: true, siteKey: "", enforcement: "required" })],
  ])("%s shows no widget", async (_name, answer) => {
    config.mockImplementation(answer);
    const { ref } = await mount();
    expect(widget.render).not.toHaveBeenCalled();
    expect(logged.warn).not.toHaveBeenCalled();
    expect(ref.current?.getToken()).toBe("");
  });

  it("a network failure is logged and counts as disabled", async () => {
    config.mockRejectedValue(new TypeError("Failed to fetch"));
    const { ref } = await mount();
    expect(ref.current?.isEnabled()).toBe(false);
    expect(ref.current?.isRequired()).toBe(false);
    expect(logged.warn).toHaveBeenCalledWith("captcha-config fetch failed (treating as disabled):", expect.any(TypeError));
  });

  it("renders the widget with the key as data, and keeps, clears and resets the token", async () => {
    config.mockResolvedValue({ enabled: true, siteKey: '"><img src=x onerror=alert(1)>', enforcement: " Required " });
    const { ref, view } = await mount();
    await waitFor(() => expect(rendered).toHaveLength(1));
    expect(rendered[0].options.sitekey).toBe('"><img src=x onerror=alert(1)>');
    expect(rendered[0].options.theme).toBe("dark");
    expect(view.container.querySelector("img")).toBeNull();
    expect(ref.current?.isRequired()).toBe(true);
    act(() => rendered[0].options.callback("tok-1"));
    expect(ref.current?.getToken()).toBe("tok-1");
    act(() => rendered[0].options["expired-callback"]());
    expect(ref.current?.getToken()).toBe("");
    act(() => rendered[0].options.callback("tok-2"));
    act(() => ref.current?.reset());
    expect(ref.current?.getToken()).toBe("");
    expect(widget.reset).toHaveBeenCalledWith("w1");
    view.unmount();
    expect(widget.remove).toHaveBeenCalledWith("w1");
  });

  it("any enforcement but required is optional", async () => {
    config.mockResolvedValue({ enabled: true, siteKey: "k", enforcement: "off" });
    const { ref } = await mount();
    expect(ref.current?.isEnabled()).toBe(true);
    expect(ref.current?.isRequired()).toBe(false);
  });
});
