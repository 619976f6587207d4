// What the settings screen asks of its tabs before Escape closes it.
import { createStore } from "zustand/vanilla";

export type SettingsGuards = {
  /** The account form has unsaved changes. */
  accountDirty: boolean;
  /** The picture cropper is open. */
  cropperOpen: boolean;
};

export const settingsGuards = createStore<SettingsGuards>()(() => ({ accountDirty: false, cropperOpen: false }));
