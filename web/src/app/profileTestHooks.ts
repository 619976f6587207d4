// Test builds only: the profile card and the server profile dialog before the rail's server
// menu opens them, and a stand-in call for the user panel's strip.
import { setCallAdapter, type CallAdapter } from "../calls";
import { closeProfileCard, openProfileCard, openServerProfile } from "../social";
import { registerTestHook } from "./testHooks";

export function registerProfileTestHooks(): void {
  registerTestHook("profileCard", { open: openProfileCard, close: closeProfileCard });
  registerTestHook("serverProfile", { open: openServerProfile });
  registerTestHook("callAdapter", { set: (parts: Partial<CallAdapter>) => setCallAdapter(parts) });
}
