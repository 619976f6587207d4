import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { renderWithI18n } from "../../i18n/testRender";
import { useState } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { DialogHost, Modal, openConfirmDialog, openPromptDialog, showError } from "./index";

vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn() }) }));

beforeAll(() => initI18n());
afterEach(cleanup);

const flushFrames = () => act(() => new Promise((r) => requestAnimationFrame(() => r(undefined))));
const esc = () => fireEvent.keyDown(document, { key: "Escape" });

function Stack() {
  const [lower, setLower] = useState(true);
  const [upper, setUpper] = useState(false);
  return (
    <>
      <button onClick={() => setUpper(true)}>opener</button>
      <Modal isOpen={lower} onClose={() => setLower(false)} title="Lower">
        <button onClick={() => setUpper(true)}>open upper</button>
      </Modal>
      <Modal isOpen={upper} onClose={() => setUpper(false)} title="Upper">
        <input data-autofocus aria-label="upper input" />
      </Modal>
    </>
  );
}

describe("Modal", () => {
  it("Escape closes only the top modal; scrolling and focus come back when the last closes", async () => {
    renderWithI18n(<Stack />);
    await flushFrames();
    const lowerOpen = screen.getByText("open upper");
    lowerOpen.focus();
    fireEvent.click(lowerOpen);
    await flushFrames();
    expect(document.activeElement).toBe(screen.getByLabelText("upper input"));
    expect(document.body.style.overflow).toBe("hidden");
    // Each dialog is named by its title, so assistive tools can tell them apart.
    expect(screen.getByRole("dialog", { name: "Upper" })).toBeTruthy();
    esc();
    expect(screen.queryByText("Upper")).toBeNull();
    expect(screen.getByText("Lower")).toBeTruthy();
    expect(document.activeElement).toBe(lowerOpen);
    expect(document.body.style.overflow).toBe("hidden");
    esc();
    expect(screen.queryByText("Lower")).toBeNull();
    expect(document.body.style.overflow).toBe("");
  });

  it("a non-dismissable modal ignores Escape and backdrop presses and disables its close button", () => {
    const onClose = vi.fn();
    renderWithI18n(
      <Modal isOpen onClose={onClose} title="Locked" dismissable={false}>
        body
      </Modal>,
    );
    esc();
    fireEvent.mouseDown(document.querySelector(".modal-backdrop")!);
    expect(onClose).not.toHaveBeenCalled();
    expect((screen.getByLabelText("Close") as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("DialogHost", () => {
  it("answers a request made before it mounts, and dismisses one displaced while waiting", async () => {
    const first = openConfirmDialog({ title: "First" });
    const second = openConfirmDialog({ title: "Second", confirmLabel: "Yes" });
    expect(await first).toBe(false);
    renderWithI18n(<DialogHost />);
    fireEvent.click(screen.getByText("Yes"));
    expect(await second).toBe(true);
  });

  it("a confirm request replaces a shown prompt, whose caller gets none", async () => {
    renderWithI18n(<DialogHost />);
    let prompt!: Promise<string | undefined>;
    act(() => void (prompt = openPromptDialog({ title: "Name" })));
    let confirm!: Promise<boolean>;
    act(() => void (confirm = openConfirmDialog({ title: "Sure?" })));
    expect(await prompt).toBeUndefined();
    expect(screen.queryByText("Name")).toBeNull();
    fireEvent.click(screen.getByText("Cancel"));
    expect(await confirm).toBe(false);
  });

  it("prompt trims, refuses blanks, counts toward maxLength and answers none on Escape", async () => {
    renderWithI18n(<DialogHost />);
    let answer!: Promise<string | undefined>;
    act(() => void (answer = openPromptDialog({ title: "Rename", maxLength: 10 })));
    const input = screen.getByRole("textbox") as HTMLInputElement;
    const save = screen.getByText("Save") as HTMLButtonElement;
    fireEvent.change(input, { target: { value: "   " } });
    fireEvent.click(save);
    expect(screen.getByRole("alert").textContent).toBe("This can't be empty.");
    fireEvent.change(input, { target: { value: "abcdefghi  " } });
    expect(screen.queryByRole("alert")).toBeNull();
    expect([save.disabled, input.getAttribute("aria-invalid"), screen.getByText("11/10") !== null]).toEqual([true, "true", true]);
    fireEvent.change(input, { target: { value: "abcdefgh  " } });
    fireEvent.submit(input.form!);
    expect(await answer).toBe("abcdefgh");

    act(() => void (answer = openPromptDialog({ title: "Again", allowEmpty: true, initialValue: "x" })));
    expect((screen.getByRole("textbox") as HTMLInputElement).value).toBe("x");
    esc();
    expect(await answer).toBeUndefined();
  });

  it("showError without arguments is an error toast of the title and text, answered confirmed", async () => {
    const { toast } = await import("sonner");
    expect(await showError()).toEqual({ isConfirmed: true, isDismissed: false, value: true });
    expect(toast.error).toHaveBeenCalledWith("Error! — Something went wrong.");
  });
});
