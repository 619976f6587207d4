// The soft prompt that asks, after someone reached out, whether to turn notifications on:
// once per page life, three times in all, a week apart, never while the user is typing.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { createLogger } from "../core/logger";
import { getPermissionStatus } from "./notificationService";

const log = createLogger("PushPrompt");

const KEY = "corvel-push-prompt";
export const MAX_ASKS = 3;
export const ASK_GAP_MS = 7 * 24 * 60 * 60_000;

export type PromptRecord = { settled?: boolean; askCount?: number; lastAskedAt?: number };

export const pushPromptState = createStore<{ open: boolean; working: boolean }>()(() => ({ open: false, working: false }));
export const usePushPrompt = <T,>(pick: (s: { open: boolean; working: boolean }) => T): T => useStore(pushPromptState, pick);

let shownThisPage = false;

export function readPromptRecord(): PromptRecord {
  try {
    const v: unknown = JSON.parse(localStorage.getItem(KEY) ?? "{}");
    return v && typeof v === "object" && !Array.isArray(v) ? (v as PromptRecord) : {};
  } catch {
    return {};
  }
}

function writePromptRecord(change: PromptRecord): void {
  localStorage.setItem(KEY, JSON.stringify({ ...readPromptRecord(), ...change }));
}

export function settlePushPrompt(): void {
  try {
    writePromptRecord({ settled: true });
  } catch (e) {
    log.debug("Push prompt check failed, skipping:", e);
  }
}

function userIsTyping(): boolean {
  const el = document.activeElement as HTMLElement | null;
  if (!el) return false;
  return el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.isContentEditable;
}

/** Run after inbound social events; opens the prompt when it is due. */
export async function checkPushPrompt(now: number = Date.now()): Promise<void> {
  try {
    if (shownThisPage || pushPromptState.getState().open) return;
    const rec = readPromptRecord();
    if (rec.settled === true) return;
    if (typeof rec.askCount === "number" && rec.askCount >= MAX_ASKS) return;
    if (typeof rec.lastAskedAt === "number" && now - rec.lastAskedAt < ASK_GAP_MS) return;
    const status = await getPermissionStatus();
    if (status !== "default") {
      if (status === "granted" || status === "denied") writePromptRecord({ settled: true });
      return;
    }
    if (userIsTyping()) {
      log.debug("Push soft prompt held back — user is typing");
      return;
    }
    // Two events racing through the awaits above must not both count an ask.
    if (shownThisPage || pushPromptState.getState().open) return;
    shownThisPage = true;
    writePromptRecord({ lastAskedAt: now, askCount: (typeof rec.askCount === "number" ? rec.askCount : 0) + 1 });
    log.debug("Showing push soft prompt after inbound social event");
    pushPromptState.setState({ open: true });
  } catch (e) {
    log.debug("Push prompt check failed, skipping:", e);
  }
}

export function closePushPrompt(): void {
  pushPromptState.setState({ open: false, working: false });
}

/** Forgets this page life's ask (tests). */
export function resetPushPromptPage(): void {
  shownThisPage = false;
  closePushPrompt();
}
