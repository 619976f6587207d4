// Files dragged over the conversation: a window-wide enter/leave counter (children fire
// their own enter and leave), and with two panes side by side each takes only drops inside it.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";

const zones = new Set<RefObject<HTMLElement | null>>();

const carriesFiles = (e: DragEvent) => !!e.dataTransfer && [...e.dataTransfer.types].includes("Files");

/** Whether a zone should take an event at `target`: alone it takes all, else only what lands inside it. */
export function zoneTakes(zone: HTMLElement | null, target: EventTarget | null, zoneCount: number): boolean {
  if (zoneCount <= 1) return true;
  return !!zone && target instanceof Node && zone.contains(target);
}

export type DropZone = {
  isDraggingOver: boolean;
  droppedFiles: File[];
  setDroppedFiles: (files: File[]) => void;
  clearDroppedFiles: () => void;
};

export function useDropZone(ref: RefObject<HTMLElement | null>): DropZone {
  const [isDraggingOver, setOver] = useState(false);
  const [droppedFiles, setDroppedFiles] = useState<File[]>([]);
  const depth = useRef(0);
  useEffect(() => {
    zones.add(ref);
    const enter = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      depth.current += 1;
      setOver(zoneTakes(ref.current, e.target, zones.size));
    };
    const leave = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      depth.current = Math.max(0, depth.current - 1);
      if (depth.current === 0) setOver(false);
    };
    const over = (e: DragEvent) => {
      if (carriesFiles(e)) e.preventDefault();
    };
    const drop = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      depth.current = 0;
      setOver(false);
      if (!zoneTakes(ref.current, e.target, zones.size)) return;
      const files = [...(e.dataTransfer?.files ?? [])];
      if (files.length) setDroppedFiles(files);
    };
    window.addEventListener("dragenter", enter);
    window.addEventListener("dragleave", leave);
    window.addEventListener("dragover", over);
    window.addEventListener("drop", drop);
    return () => {
      zones.delete(ref);
      window.removeEventListener("dragenter", enter);
      window.removeEventListener("dragleave", leave);
      window.removeEventListener("dragover", over);
      window.removeEventListener("drop", drop);
    };
  }, [ref]);
  const clearDroppedFiles = useCallback(() => setDroppedFiles([]), []);
  return { isDraggingOver, droppedFiles, setDroppedFiles, clearDroppedFiles };
}
