// Pieces of the root that other areas supply (title strip, layout, overlays, menus). Each
// is empty until its owner fills it from app/wiring.ts.
import type { ComponentType, ReactNode } from "react";

const Empty = () => null;
const PassThrough = ({ children }: { children?: ReactNode }) => <div className="app-layout">{children}</div>;

export type RootSlots = {
  TitleStrip: ComponentType;
  UpdateOverlay: ComponentType;
  Layout: ComponentType<{ children?: ReactNode }>;
  CallNotification: ComponentType;
  CallSounds: ComponentType;
  ModalStack: ComponentType;
  PushPrompt: ComponentType;
  IntegrationOverlays: ComponentType;
  MatchRecapOverlay: ComponentType;
  ContextMenu: ComponentType;
  TooltipLayer: ComponentType;
  LinkDialog: ComponentType;
};

export const rootSlots: RootSlots = {
  TitleStrip: Empty,
  UpdateOverlay: Empty,
  Layout: PassThrough,
  CallNotification: Empty,
  CallSounds: Empty,
  ModalStack: Empty,
  PushPrompt: Empty,
  IntegrationOverlays: Empty,
  MatchRecapOverlay: Empty,
  ContextMenu: Empty,
  TooltipLayer: Empty,
  LinkDialog: Empty,
};

export function setRootSlots(slots: Partial<RootSlots>): void {
  Object.assign(rootSlots, slots);
}
