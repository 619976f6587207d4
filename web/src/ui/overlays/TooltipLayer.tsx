// One tooltip for the whole page: any element with `data-tip` (the nearest such ancestor)
// shows its text on pointer-over or focus; a drag, scroll or resize hides it.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { placeTip, tipSide } from "./tooltipPlacement";
import "./overlays.css";

type Shown = { el: Element; text: string };

export function TooltipLayer() {
  const [shown, setShown] = useState<Shown | null>(null);
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let current: Element | null = null;
    const show = (e: Event) => {
      const el = (e.target as Element | null)?.closest?.("[data-tip]") ?? null;
      // A removed element gets no mouseout: its tip goes with the next move elsewhere.
      if (!el && current && !current.isConnected) hide();
      if (!el || el === current) return;
      const text = el.getAttribute("data-tip") ?? "";
      if (!text) return;
      current = el;
      setShown({ el, text });
    };
    const leave = (e: Event) => {
      if (!current) return;
      const to = (e as MouseEvent | FocusEvent).relatedTarget as Node | null;
      const from = e.target as Node;
      if (!current.contains(from)) return;
      if (to && current.contains(to)) return;
      current = null;
      setShown(null);
    };
    const hide = () => {
      current = null;
      setShown(null);
    };
    document.addEventListener("mouseover", show);
    document.addEventListener("focusin", show);
    document.addEventListener("mouseout", leave);
    document.addEventListener("focusout", leave);
    document.addEventListener("dragstart", hide, true);
    document.addEventListener("scroll", hide, true);
    window.addEventListener("resize", hide);
    return () => {
      document.removeEventListener("mouseover", show);
      document.removeEventListener("focusin", show);
      document.removeEventListener("mouseout", leave);
      document.removeEventListener("focusout", leave);
      document.removeEventListener("dragstart", hide, true);
      document.removeEventListener("scroll", hide, true);
      window.removeEventListener("resize", hide);
    };
  }, []);

  useLayoutEffect(() => {
    const tip = ref.current;
    if (!shown || !tip) return setPos(null);
    const side = tipSide(shown.el.getAttribute("data-tip-pos"));
    setPos(placeTip(shown.el.getBoundingClientRect(), tip.getBoundingClientRect(), side, { width: window.innerWidth, height: window.innerHeight }));
  }, [shown]);

  if (!shown) return null;
  return (
    <div
      ref={ref}
      className="tooltip-layer"
      role="tooltip"
      data-side={tipSide(shown.el.getAttribute("data-tip-pos"))}
      style={pos ? { left: pos.left, top: pos.top } : { left: 0, top: 0, visibility: "hidden" }}
    >
      {shown.text}
    </div>
  );
}
