// The highlighter and the typesetter load on first use and are then shared by every view.
import { useEffect, useState } from "react";

type Highlighter = typeof import("./highlighter");
type Typesetter = typeof import("./typesetter");

function lazyModule<T>(load: () => Promise<T>) {
  let mod: T | null = null;
  let pending: Promise<T> | null = null;
  const get = (): Promise<T> => {
    pending ??= load().then((m) => (mod = m));
    return pending;
  };
  const useModule = (wanted: boolean): T | null => {
    const [, setLoaded] = useState(false);
    useEffect(() => {
      if (!wanted || mod) return;
      let live = true;
      get().then(
        () => live && setLoaded(true),
        () => {},
      );
      return () => {
        live = false;
      };
    }, [wanted]);
    return wanted ? mod : null;
  };
  return { get, useModule, peek: () => mod };
}

export const highlighter = /* @__PURE__ */ lazyModule<Highlighter>(() => import("./highlighter"));
export const typesetter = /* @__PURE__ */ lazyModule<Typesetter>(() => import("./typesetter"));
