import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installHost } from "../host/testHost";

const lines: string[] = [];
vi.mock("../core/logger", () => ({
  createLogger: () => {
    const put = (level: string) => (...a: unknown[]) => lines.push(`${level} ${a.map(String).join(" ")}`);
    return { info: put("info"), log: put("log"), warn: put("warn"), error: put("error"), debug: put("debug") };
  },
}));

type Step = [event: "app:update_started" | "app:update_stopped" | "app:update_completed", payload: unknown];

async function run(desktop: boolean, steps: Step[], checkFails = false) {
  vi.resetModules();
  const host = desktop ? installHost(async (cmd) => (cmd === "check_for_update_now" && checkFails ? Promise.reject("offline") : null)) : null;
  const { updateProcessors, pageReload } = await import("./events");
  const { appUpdateAnnouncement } = await import("./store");
  const reload = vi.fn();
  pageReload.run = reload;
  const seen: boolean[] = [];
  appUpdateAnnouncement.subscribe((s, before) => s.isUpdating !== before.isUpdating && seen.push(s.isUpdating));
  for (const [event, payload] of steps) updateProcessors.updates![event]!(payload, { userId: "u1", queryClient: null });
  await new Promise((r) => setTimeout(r, 0));
  const checks = host ? host.invoke.mock.calls.filter((c) => c[0] === "check_for_update_now").length : 0;
  return { state: appUpdateAnnouncement.getState(), seen, checks, reloads: reload.mock.calls.length };
}

beforeEach(() => {
  lines.length = 0;
});

afterEach(() => {
  delete (window as { __CORVEL_HOST__?: unknown }).__CORVEL_HOST__;
});

describe("appUpdateProc", () => {
  it.each([
    {
      name: "another platform's start is only logged",
      desktop: true,
      steps: [["app:update_started", { platform: "web", message: "x" }]] as Step[],
      want: { isUpdating: false, message: "", seen: [], checks: 0, reloads: 0 },
      log: "info Ignoring update_started for platform=web (we are desktop)",
    },
    {
      name: "another platform's stop is only logged",
      desktop: false,
      steps: [["app:update_started", {}], ["app:update_stopped", { platform: "desktop" }]] as Step[],
      want: { isUpdating: true, message: "", seen: [true], checks: 0, reloads: 0 },
      log: "info Ignoring update_stopped for platform=desktop",
    },
    {
      name: "a start for all shows the overlay with its note, a stop hides it",
      desktop: true,
      steps: [["app:update_started", { message: "Back in a minute" }], ["app:update_stopped", null]] as Step[],
      want: { isUpdating: false, message: "Back in a minute", seen: [true, false], checks: 0, reloads: 0 },
      log: "info App update started (platform=all, we are desktop) — showing overlay",
    },
    {
      name: "our own version completed without an overlay needs nothing",
      desktop: true,
      steps: [["app:update_completed", { latestVersion: "1.7.21", minVersion: "1.0.0" }]] as Step[],
      want: { isUpdating: false, latestVersion: "1.7.21", minVersion: "1.0.0", seen: [], checks: 0, reloads: 0 },
      log: "info App update completed (platform=all, current=1.7.21, latest=1.7.21, overlay=false): no reload needed",
    },
    {
      // Plain text, not an ordering: an older version served counts as new too.
      name: "an older version on the desktop asks the host to check and hides the overlay",
      desktop: true,
      steps: [["app:update_started", { platform: "desktop" }], ["app:update_completed", { platform: "desktop", latestVersion: "1.7.3", notes: "Fixes" }]] as Step[],
      want: { isUpdating: false, message: "Fixes", latestVersion: "1.7.3", seen: [true, false], checks: 1, reloads: 0 },
      log: "info App update completed (platform=desktop, current=1.7.21, latest=1.7.3, overlay=true): reloading",
    },
    {
      name: "a completion after a start on the website reloads under the overlay",
      desktop: false,
      steps: [["app:update_started", { platform: "web" }], ["app:update_completed", {}]] as Step[],
      want: { isUpdating: true, seen: [true], checks: 0, reloads: 1 },
      log: "info Reloading page onto new version",
    },
    {
      name: "a completion naming no version and no overlay changes nothing",
      desktop: false,
      steps: [["app:update_completed", null]] as Step[],
      want: { isUpdating: false, latestVersion: "", seen: [], checks: 0, reloads: 0 },
      log: "info App update completed (platform=all, current=1.7.21, latest=?, overlay=false): no reload needed",
    },
  ])("$name", async ({ desktop, steps, want, log }) => {
    const { state, seen, checks, reloads } = await run(desktop, steps);
    const { seen: wantSeen, checks: wantChecks, reloads: wantReloads, ...fields } = want;
    expect(state).toMatchObject(fields);
    expect({ seen, checks, reloads }).toEqual({ seen: wantSeen, checks: wantChecks, reloads: wantReloads });
    expect(lines).toContain(log);
  });

  it("logs a failed desktop check as a warning and keeps the overlay down", async () => {
    const { state } = await run(true, [["app:update_completed", { latestVersion: "1.8.0" }]], true);
    expect(state.isUpdating).toBe(false);
    expect(lines).toContain("warn Desktop update check failed: offline");
  });
});
