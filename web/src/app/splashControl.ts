// Wrappers over the main page's inline splash; pages without it (sign-in, overlays) ignore them.
type SplashExtra = { note?: string; version?: string };
type SplashGlobal = { show(label?: string, extra?: SplashExtra): void; hide(): void };

function splash(): SplashGlobal | undefined {
  return (window as unknown as { __corvelSplash?: SplashGlobal }).__corvelSplash;
}

export function showSplash(label?: string, extra?: SplashExtra): void {
  splash()?.show(label, extra);
}

export function hideSplash(): void {
  splash()?.hide();
}
