import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { ChannelIcon } from "./ChannelIcon";

describe("ChannelIcon", () => {
  it.each<[string, unknown, boolean, string]>([
    ["a text channel", "text", false, "lucide-hash"],
    ["voice and video share the speaker", "video", false, "lucide-volume-2"],
    ["an unknown type is drawn as text", "forum", false, "lucide-hash"],
    ["a type that is not a string", 3, false, "lucide-hash"],
    ["a locked channel shows the lock whatever its type", "voice", true, "lucide-lock"],
  ])("%s", (_, type, locked, icon) => {
    const { container } = render(<ChannelIcon type={type} locked={locked} />);
    const svg = container.querySelector("svg")!;
    expect(svg.classList.contains(icon)).toBe(true);
    expect(svg.getAttribute("stroke")).toBe("currentColor");
    expect(svg.getAttribute("aria-hidden")).toBe("true");
  });
});
