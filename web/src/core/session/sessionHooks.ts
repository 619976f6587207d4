// Steps of signing in and out that belong to other areas (gateway, voice, calls,
// notifications, and every area's per-user store). The main page's wiring fills them in;
// until then they do nothing.

export type SignOutReset = {
  /** The store, for the log line when its reset fails. */
  name: string;
  reset: () => void;
  /** Also run at a local forced sign-out; the send queue keeps its messages there. */
  whenForced: boolean;
};

export type SessionHooks = {
  connectGateway: (userId: string) => void | Promise<void>;
  disconnectGateway: () => void | Promise<void>;
  initVoiceState: () => void | Promise<void>;
  initCallState: () => void | Promise<void>;
  loadNotificationPreferences: () => void | Promise<void>;
  /** The call state's clean-up of its gateway listeners. */
  callSocketCleanup: () => void | Promise<void>;
  /** The call state's teardown with the device reset. */
  callTeardown: () => void | Promise<void>;
  /** Run in this order at every sign-out. */
  signOutResets: readonly SignOutReset[];
};

const noop = () => {};

export const sessionHooks: SessionHooks = {
  connectGateway: noop,
  disconnectGateway: noop,
  initVoiceState: noop,
  initCallState: noop,
  loadNotificationPreferences: noop,
  callSocketCleanup: noop,
  callTeardown: noop,
  signOutResets: [],
};

export function setSessionHooks(hooks: Partial<SessionHooks>): void {
  Object.assign(sessionHooks, hooks);
}
