import { act, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { TooltipLayer } from "./TooltipLayer";

describe("the tooltip layer", () => {
  it("drops the tip of an element removed under the pointer at the next move elsewhere", () => {
    render(<TooltipLayer />);
    const tab = document.createElement("button");
    tab.setAttribute("data-tip", "Close tab");
    document.body.append(tab);
    act(() => void tab.dispatchEvent(new MouseEvent("mouseover", { bubbles: true })));
    expect(screen.getByRole("tooltip").textContent).toBe("Close tab");
    // Closing the tab removes it without a mouseout.
    tab.remove();
    act(() => void document.body.dispatchEvent(new MouseEvent("mouseover", { bubbles: true })));
    expect(screen.queryByRole("tooltip")).toBeNull();
  });
});
