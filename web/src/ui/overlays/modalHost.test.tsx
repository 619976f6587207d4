import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { closeModal, ModalHost, modalHostStore, openModal, type HostedModalProps } from "./modalHost";

function Note({ text, isOpen, onClose }: HostedModalProps & { text: string }) {
  return isOpen ? (
    <button type="button" onClick={onClose}>
      {text}
    </button>
  ) : null;
}

afterEach(() => {
  cleanup();
  modalHostStore.setState({ modals: [] });
});

describe("modal stack", () => {
  it("draws every open modal; closeModal without an id closes the topmost, with one that modal; onClose removes its own", () => {
    render(<ModalHost />);
    let a = "";
    act(() => {
      a = openModal(Note, { text: "first" });
      openModal(Note, { text: "second" });
      openModal(Note, { text: "third" });
    });
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["first", "second", "third"]);
    act(() => closeModal());
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["first", "second"]);
    act(() => closeModal(a));
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["second"]);
    act(() => screen.getByText("second").click());
    expect(screen.queryAllByRole("button")).toEqual([]);
    act(() => closeModal());
    expect(modalHostStore.getState().modals).toEqual([]);
  });
});
