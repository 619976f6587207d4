import { t } from "@lingui/core/macro";
import { i18n } from "../i18n";

// Plain DOM on purpose: it must work when the framework could not start.
export function renderFatalScreen(error: unknown): void {
  const heading = i18n.locale ? t`Corvel could not start` : "Corvel could not start";
  const hint = i18n.locale ? t`Check the console for more details.` : "Check the console for more details.";
  const box = document.createElement("div");
  box.className = "fatal-screen";
  box.setAttribute("role", "alert");
  box.style.cssText =
    "position:fixed;inset:0;z-index:100000;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:12px;padding:24px;background:var(--bg-chat,#1b0b18);color:var(--text-normal,#fff4e6);font-family:var(--font-family,system-ui,sans-serif)";
  const h = document.createElement("h1");
  h.textContent = heading;
  const pre = document.createElement("pre");
  pre.style.cssText = "max-width:720px;white-space:pre-wrap;overflow:auto";
  pre.textContent = error instanceof Error ? error.message : String(error);
  const p = document.createElement("p");
  p.textContent = hint;
  box.append(h, pre, p);
  const root = document.getElementById("root");
  // Without the root element the alert goes into the body, so the page is never blank.
  if (root) root.replaceChildren(box);
  else document.body.appendChild(box);
}
