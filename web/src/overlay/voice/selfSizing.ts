// Sizes the overlay window to its list: grows at once, shrinks 300 ms late, and re-anchors
// the window to its corner 250 ms after the last change, since the host places by outer size.

export const SIZE_PAD = 12;
export const MAX_WIDTH = 480;
export const MAX_HEIGHT = 520;
export const MIN_CHANGE = 4;
export const SHRINK_DELAY_MS = 300;
export const REANCHOR_DELAY_MS = 250;

export type SelfSizerActions = {
  setSize(width: number, height: number): Promise<unknown>;
  reanchor(): void;
  onResizeError(error: unknown): void;
};

export type SelfSizer = {
  observe(contentWidth: number, contentHeight: number): void;
  dispose(): void;
};

export function createSelfSizer(actions: SelfSizerActions): SelfSizer {
  let lastW = 0;
  let lastH = 0;
  let shrink: ReturnType<typeof setTimeout> | undefined;
  let anchor: ReturnType<typeof setTimeout> | undefined;

  const scheduleReanchor = () => {
    clearTimeout(anchor);
    anchor = setTimeout(() => {
      anchor = undefined;
      actions.reanchor();
    }, REANCHOR_DELAY_MS);
  };
  const apply = (w: number, h: number) => {
    actions.setSize(w, h).catch((e: unknown) => actions.onResizeError(e));
    scheduleReanchor();
  };

  return {
    observe(cw, ch) {
      if (!(cw > 0 && ch > 0)) return;
      const w = Math.min(Math.ceil(cw) + SIZE_PAD, MAX_WIDTH);
      const h = Math.min(Math.ceil(ch) + SIZE_PAD, MAX_HEIGHT);
      if (Math.abs(w - lastW) < MIN_CHANGE && Math.abs(h - lastH) < MIN_CHANGE) return;
      const grows = w > lastW || h > lastH;
      lastW = w;
      lastH = h;
      clearTimeout(shrink);
      shrink = undefined;
      if (grows) {
        apply(w, h);
      } else {
        shrink = setTimeout(() => {
          shrink = undefined;
          apply(w, h);
        }, SHRINK_DELAY_MS);
      }
    },
    dispose() {
      clearTimeout(shrink);
      clearTimeout(anchor);
    },
  };
}
