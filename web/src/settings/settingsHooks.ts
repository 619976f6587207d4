// What the settings screen needs of areas that come later; neutral until their owner fills
// it in from app/wiring.ts.
export type SettingsHooks = {
  /** Turns game detection on or off; that module keeps the stored switch. */
  setActivityDetectionEnabled: (enabled: boolean) => void | Promise<void>;
};

const hooks: SettingsHooks = {
  setActivityDetectionEnabled: () => {},
};

export function setSettingsHooks(next: Partial<SettingsHooks>): void {
  Object.assign(hooks, next);
}

export const settingsHooks: Readonly<SettingsHooks> = hooks;
