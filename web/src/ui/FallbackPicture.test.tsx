import { describe, expect, it } from "vitest";
import { fireEvent, render } from "@testing-library/react";
import { FallbackPicture } from "./FallbackPicture";

const shown = (c: HTMLElement) => (c.querySelector("img") ? `img ${c.querySelector("img")!.getAttribute("src")}` : c.textContent);

describe("a picture with a fallback", () => {
  it.each([
    ["no address", null, "AB"],
    ["an empty address", "", "AB"],
    ["an address", "https://cdn.test/a.png", "img https://cdn.test/a.png"],
  ])("with %s shows %s", (_what, src, expected) => {
    const { container } = render(<FallbackPicture src={src} fallback="AB" />);
    expect(shown(container)).toBe(expected);
  });

  it("gives way when the picture fails, and tries a new address again", () => {
    const { container, rerender } = render(<FallbackPicture src="https://cdn.test/gone.png" fallback={<span>AB</span>} />);
    fireEvent.error(container.querySelector("img")!);
    expect(shown(container)).toBe("AB");
    rerender(<FallbackPicture src="https://cdn.test/new.png" fallback={<span>AB</span>} />);
    expect(shown(container)).toBe("img https://cdn.test/new.png");
  });
});
