// The visible height as CSS variables, and whether the window counts as mobile (narrower
// than 768 px, or a mobile browser), which switches the root to the dynamic height.
import { useEffect, useState } from "react";

const MOBILE_WIDTH = 768;
const MOBILE_AGENT = /Android|webOS|iPhone|iPad|iPod|BlackBerry|IEMobile|Opera Mini|Mobile/i;

export function isMobileViewport(width = window.innerWidth, agent = navigator.userAgent): boolean {
  return width < MOBILE_WIDTH || MOBILE_AGENT.test(agent);
}

export function useIsMobile(): boolean {
  const [mobile, setMobile] = useState(() => isMobileViewport());
  useEffect(() => {
    const update = () => setMobile(isMobileViewport());
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, []);
  return mobile;
}

/** Keeps --vh (1 % of the visible height) and --app-height up to date. */
export function useVisibleHeight(): void {
  useEffect(() => {
    const root = document.documentElement;
    const update = () => {
      const h = window.visualViewport?.height ?? window.innerHeight;
      root.style.setProperty("--vh", `${h * 0.01}px`);
      root.style.setProperty("--app-height", `${h}px`);
    };
    update();
    window.addEventListener("resize", update);
    window.visualViewport?.addEventListener("resize", update);
    window.addEventListener("orientationchange", update);
    return () => {
      window.removeEventListener("resize", update);
      window.visualViewport?.removeEventListener("resize", update);
      window.removeEventListener("orientationchange", update);
    };
  }, []);
}
