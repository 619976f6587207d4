import { act, cleanup, render } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { useDropZone, type DropZone } from "./useDropZone";

afterEach(cleanup);

const seen: Record<string, DropZone> = {};
function Zone({ name }: { name: string }) {
  const ref = useRef<HTMLDivElement>(null);
  seen[name] = useDropZone(ref);
  return (
    <div ref={ref} data-zone={name}>
      <span>inside {name}</span>
    </div>
  );
}

// jsdom has no DragEvent: an event with the fields the hook reads.
function drag(type: string, target: EventTarget, files: File[] = []) {
  const e = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperty(e, "dataTransfer", { value: { types: ["Files"], files } });
  act(() => void target.dispatchEvent(e));
}

describe("drop zones", () => {
  it("counts enters and leaves over the whole window, and alone takes every drop", () => {
    const { container } = render(<Zone name="a" />);
    const inner = container.querySelector("span")!;
    drag("dragenter", document.body);
    drag("dragenter", inner);
    drag("dragleave", document.body);
    expect(seen.a!.isDraggingOver).toBe(true);
    drag("dragleave", inner);
    expect(seen.a!.isDraggingOver).toBe(false);
    const file = new File(["x"], "x.png");
    drag("drop", document.body, [file]);
    expect(seen.a!.droppedFiles).toEqual([file]);
  });

  it("with two zones each takes only what is dropped inside it", () => {
    const { container } = render(
      <>
        <Zone name="a" />
        <Zone name="b" />
      </>,
    );
    const file = new File(["x"], "x.png");
    drag("drop", container.querySelector('[data-zone="b"] span')!, [file]);
    expect([seen.a!.droppedFiles, seen.b!.droppedFiles]).toEqual([[], [file]]);
    drag("drop", document.body, [file]);
    expect(seen.a!.droppedFiles).toEqual([]);
  });
});
