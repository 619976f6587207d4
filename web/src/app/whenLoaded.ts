/**
 * Resolves once the page's load event has run and the page has painted, so what waits for it
 * never holds back the splash's first paint. A page that is not being drawn (its window
 * hidden) paints nothing: then it resolves at once, or after at most 100 ms.
 */
export function whenLoadedAndPainted(): Promise<void> {
  return new Promise<void>((resolve) => {
    if (document.readyState === "complete") resolve();
    else window.addEventListener("load", () => resolve(), { once: true });
  }).then(
    () =>
      new Promise<void>((resolve) => {
        if (document.visibilityState !== "visible" || typeof PerformanceObserver === "undefined") return resolve();
        if (performance.getEntriesByType("paint").length > 0) return resolve();
        const observer = new PerformanceObserver(() => done());
        const timer = setTimeout(() => done(), 100);
        const done = () => {
          observer.disconnect();
          clearTimeout(timer);
          resolve();
        };
        try {
          observer.observe({ type: "paint" });
        } catch {
          done();
        }
      }),
  );
}
