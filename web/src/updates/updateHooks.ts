// What the updates area needs of the page: the boot splash. Set from app/wiring.ts.
export type UpdateHooks = {
  showSplash: (label: string, extra: { note?: string; version?: string }) => void;
  hideSplash: () => void;
};

const noop = () => {};
export const updateHooks: UpdateHooks = { showSplash: noop, hideSplash: noop };

export function setUpdateHooks(parts: Partial<UpdateHooks>): void {
  Object.assign(updateHooks, parts);
}
