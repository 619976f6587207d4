// Steps of signing in and out that belong to other areas (gateway, voice, calls,
// notifications, send queue, points, inbox). Each owner fills in its hook; until then
// they do nothing.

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
  resetMessageQueue: () => void;
  resetPoints: () => void;
  resetInbox: () => void;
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
  resetMessageQueue: noop,
  resetPoints: noop,
  resetInbox: noop,
};

export function setSessionHooks(hooks: Partial<SessionHooks>): void {
  Object.assign(sessionHooks, hooks);
}
