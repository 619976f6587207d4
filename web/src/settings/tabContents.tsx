// Tab contents by id. A tab's owner adds its entry; an id without one shows an empty pane.
import { lazy, type ComponentType, type LazyExoticComponent } from "react";

export type TabContent = LazyExoticComponent<ComponentType> | ComponentType;

export const TAB_CONTENTS: Record<string, TabContent> = {
  themes: lazy(() => import("./ThemesTab")),
  account: lazy(() => import("./account/AccountTab")),
  password: lazy(() => import("./security/PasswordTab")),
  sessions: lazy(() => import("./security/SessionsTab")),
  "delete-account": lazy(() => import("./security/DeleteAccountTab")),
  dms: lazy(() => import("./DmsTab")),
  timezone: lazy(() => import("./TimezoneTab")),
  desktop: lazy(() => import("./DesktopTab")),
  overlay: lazy(() => import("./OverlayTab")),
  developer: lazy(() => import("./DeveloperTab")),
};

export function setTabContent(id: string, content: TabContent): void {
  TAB_CONTENTS[id] = content;
}
