// The host updater's status as this page sees it, and the platform's update announcements.
import { useSyncExternalStore } from "react";
import { createStore, useStore } from "zustand";
import { isDesktopHost, listen } from "../host";
import { checkForUpdateNow as hostCheck, getUpdateStatus, installUpdateNow as hostInstall, type UpdateStatus } from "../host/commands";

/** The host never sends "idle": it is only what the page holds before the host answers. */
export type AppUpdateSnapshot = Omit<UpdateStatus, "state"> & { state: UpdateStatus["state"] | "idle" };

const INITIAL: AppUpdateSnapshot = {
  state: "idle",
  version: null,
  notes: null,
  progress: null,
  needsAdmin: false,
  manualOnly: false,
  error: null,
};

let snapshot: AppUpdateSnapshot = INITIAL;
const listeners = new Set<() => void>();
let started = false;
let eventSeen = false;

function replace(next: unknown): void {
  // A malformed value would leave the views reading fields of nothing.
  if (typeof next !== "object" || next === null) return;
  snapshot = next as AppUpdateSnapshot;
  for (const fn of [...listeners]) fn();
}

// Subscribe first, then ask: an event that lands while the answer is on its way is newer
// than the answer. One try per page; a failure leaves the snapshot as it is.
function start(): void {
  if (started || !isDesktopHost()) return;
  started = true;
  void listen<UpdateStatus>("update-status", (e) => {
    eventSeen = true;
    replace(e.payload);
  })
    .then(() => getUpdateStatus())
    .then((status) => {
      if (!eventSeen) replace(status);
    })
    .catch(() => {});
}

export function subscribeAppUpdate(listener: () => void): () => void {
  start();
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function getAppUpdate(): AppUpdateSnapshot {
  return snapshot;
}

export function useAppUpdate(): AppUpdateSnapshot {
  return useSyncExternalStore(subscribeAppUpdate, getAppUpdate);
}

/** One check (and download, when one is offered) by the host; nothing on a website. */
export async function checkForUpdateNow(): Promise<void> {
  if (!isDesktopHost()) return;
  start();
  await hostCheck();
}

/** Answered only by a rejection: a successful install restarts the program. */
export async function installUpdateNow(): Promise<void> {
  await hostInstall();
}

/** The text of a failed install, as the host wrote it. */
export function failureText(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  return String(e);
}

// --- the platform's roll-out announcements ----------------------------------------------

export type AppUpdateAnnouncement = {
  isUpdating: boolean;
  latestVersion: string;
  minVersion: string;
  message: string;
};

export const appUpdateAnnouncement = createStore<AppUpdateAnnouncement>(() => ({
  isUpdating: false,
  latestVersion: "",
  minVersion: "",
  message: "",
}));

export function useAppUpdateAnnouncement<T>(pick: (s: AppUpdateAnnouncement) => T): T {
  return useStore(appUpdateAnnouncement, pick);
}
