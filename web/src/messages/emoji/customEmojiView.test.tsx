import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup } from "@testing-library/react";
import { initI18n } from "../../i18n";
import { renderWithI18n } from "../../i18n/testRender";

const calls: string[] = [];
let answer: (url: string) => Promise<unknown> = async () => ({ data: [] });
vi.mock("../../core/api/apiFetch", () => ({
  apiFetch: (url: string) => {
    calls.push(url);
    return answer(url);
  },
}));

const { MarkdownRenderer } = await import("../markup/MarkdownRenderer");
const R = await import("./emojiResolver");
const E = await import("./emojiStore");

const img = (c: HTMLElement) => [...c.querySelectorAll("img")].map((i) => [i.getAttribute("src"), i.getAttribute("alt")]);

beforeAll(() => initI18n());
beforeEach(() => {
  vi.useFakeTimers();
  R.resetResolverForTests();
  E.resetEmojiStoreForTests();
  calls.length = 0;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("custom emoji in message text", () => {
  it("draws a known emoji at once, looks an unknown one up, and leaves an id nobody knows as its name", async () => {
    R.feedEmojis([{ id: "k1", name: "known", url: "https://cdn.test/k1.png", animated: false }]);
    answer = async () => ({ data: [{ id: "far1", name: "far", url: "https://cdn.test/far1.png", animated: true }] });
    const { container } = renderWithI18n(<MarkdownRenderer content="<:known:k1> <a:far:far1> <:ghost:nobody1>" />);
    expect(img(container)).toEqual([["https://cdn.test/k1.png", ":known:"]]);
    expect(container.textContent).toContain(":far:");
    await act(() => vi.advanceTimersByTimeAsync(16));
    expect(calls).toHaveLength(1);
    expect(new URL(calls[0]!).searchParams.get("ids")).toBe("far1,nobody1");
    expect(img(container)).toEqual([["https://cdn.test/k1.png", ":known:"], ["https://cdn.test/far1.png", ":far:"]]);
    expect(container.querySelector(".markup-emoji-missing")?.textContent).toBe(":ghost:");
  });

  it("shows a server emoji's :name: as its image once that server's list has loaded", async () => {
    const { container } = renderWithI18n(<MarkdownRenderer content="nice :hq_wave: and :joy: and :nope:" />);
    expect(img(container)).toEqual([]);
    answer = async () => ({ success: true, data: [{ id: "w1", name: "hq_wave", url: "https://cdn.test/w1.png", animated: false }] });
    await act(() => E.fetchServerEmojis("s1"));
    expect(img(container)).toEqual([["https://cdn.test/w1.png", ":hq_wave:"]]);
    expect(container.textContent).toContain("😂");
    expect(container.textContent).toContain(":nope:");
  });

  it("asks three times for a window of 200 messages holding 300 unknown ids", async () => {
    answer = async () => ({ data: [] });
    const ids = Array.from({ length: 300 }, (_, i) => `u${i}`);
    const texts = Array.from({ length: 200 }, (_, m) => ids.filter((_, i) => i % 200 === m).map((id) => `<:e_${id}:${id}>`).join(" ") || "plain");
    renderWithI18n(
      <>
        {texts.map((text, i) => (
          <MarkdownRenderer key={i} content={text} />
        ))}
      </>,
    );
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(calls.map((url) => new URL(url).searchParams.get("ids")!.split(",").length)).toEqual([100, 100, 100]);
    expect(R.resolverRequestCount()).toBe(3);
  });
});
