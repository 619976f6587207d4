// The settings screen's tabs as data, and the rules that pick the shown tab and filter the
// navigation list.
import { msg } from "@lingui/core/macro";
import type { MessageDescriptor } from "@lingui/core";
import type { TabIconName } from "./TabIcon";

export type SettingsTab = {
  id: string;
  label: MessageDescriptor;
  title: MessageDescriptor;
  subtitle: MessageDescriptor;
  icon: TabIconName;
  /** Listed only inside the desktop shell. */
  desktopOnly?: boolean;
};

export type SettingsGroup = { heading: MessageDescriptor | null; tabs: SettingsTab[] };

const tab = (id: string, label: MessageDescriptor, title: MessageDescriptor, subtitle: MessageDescriptor, icon: TabIconName, desktopOnly = false): SettingsTab => ({
  id,
  label,
  title,
  subtitle,
  icon,
  ...(desktopOnly ? { desktopOnly } : {}),
});

export const SETTINGS_GROUPS: readonly SettingsGroup[] = [
  {
    heading: msg`User Settings`,
    tabs: [
      tab("account", msg`My Account`, msg`My Account`, msg`How you look to everyone on Corvel, and the account behind it.`, "user"),
      tab("password", msg`Password & Security`, msg`Password & Security`, msg`Update your password and security settings`, "lock"),
      tab("sessions", msg`Sessions`, msg`Active Sessions`, msg`View and manage your active sessions`, "devices"),
      tab("dms", msg`DMs & Calls`, msg`DMs & Calls`, msg`Control who can message and call you`, "chat"),
    ],
  },
  {
    heading: msg`Corvel`,
    tabs: [
      tab("vodu", msg`Vodu`, msg`Vodu`, msg`Your level, and the ways to raise it`, "star"),
      tab("emoji", msg`Emoji`, msg`Emoji`, msg`Emoji that belong to you, not to a server`, "smile"),
      tab("cutepets", msg`Cute Pets`, msg`Cute Pets`, msg`Your playful typing companion in the message box`, "paw"),
    ],
  },
  {
    heading: msg`App`,
    tabs: [
      tab("themes", msg`Themes`, msg`Themes`, msg`Create, browse, and apply custom themes`, "palette"),
      tab("notifications", msg`Notifications`, msg`Notifications`, msg`What reaches you, and on which device.`, "bell"),
      tab("audiovideo", msg`Voice & Video`, msg`Voice & Video`, msg`Configure audio and video settings`, "mic"),
      tab("keybinds", msg`Keybinds`, msg`Keybinds`, msg`Shortcuts for the things you do most.`, "keyboard"),
      tab("language", msg`Language`, msg`Language`, msg`Choose your language and browse community translations`, "globe"),
      tab("timezone", msg`Timezone`, msg`Timezone`, msg`Configure your time format and timezone preferences`, "clock"),
      tab("desktop", msg`Desktop Settings`, msg`Desktop Settings`, msg`Configure startup, tray, and game activity settings`, "monitor", true),
      tab("overlay", msg`Overlay`, msg`Overlay`, msg`Configure voice overlay appearance and position`, "layers", true),
      tab("games", msg`Game integrations`, msg`Game integrations`, msg`Games Corvel works with, and what it does while you play them`, "gamepad", true),
    ],
  },
  {
    heading: msg`Developer`,
    tabs: [
      tab("developer", msg`Developer Mode`, msg`Developer Mode`, msg`Tools for building bots and moderating.`, "code"),
      tab("bot", msg`Bot Profile`, msg`Bot Profile`, msg`Configure your bot settings and appearance`, "bot"),
      tab("oauth2", msg`OAuth2 Apps`, msg`OAuth2 Applications`, msg`Manage your OAuth2 applications and tokens`, "key"),
    ],
  },
  {
    heading: null,
    tabs: [
      tab("about", msg`About`, msg`About`, msg`Version, system details, and updates`, "info"),
      tab("delete-account", msg`Delete Account`, msg`Delete Account`, msg`Permanently delete your Corvel account`, "trash"),
    ],
  },
];

export const DEFAULT_TAB = "account";

const BY_ID = new Map(SETTINGS_GROUPS.flatMap((g) => g.tabs.map((t) => [t.id, t] as const)));

/** The table entry whose title and subtitle an id shows: its own, else the default tab's. */
export function tabHeading(id: string): SettingsTab {
  return BY_ID.get(id) ?? BY_ID.get(DEFAULT_TAB)!;
}

/** The tab at mount: the navigation state's, else the query's, else the default. */
export function initialTab(state: unknown, search: string): string {
  const fromState = state && typeof state === "object" ? (state as { tab?: unknown }).tab : undefined;
  if (typeof fromState === "string" && fromState) return fromState;
  return queryTab(search) ?? DEFAULT_TAB;
}

/** The query's `tab` parameter, or null without one. */
export function queryTab(search: string): string | null {
  const v = new URLSearchParams(search).get("tab");
  return v ? v : null;
}

/** The groups the navigation lists for a query: labels containing it, empty groups dropped. */
export function filterGroups(query: string, labelOf: (d: MessageDescriptor) => string, desktop: boolean): SettingsGroup[] {
  const q = query.trim().toLowerCase();
  return SETTINGS_GROUPS.map((g) => ({
    heading: g.heading,
    tabs: g.tabs.filter((t) => (desktop || !t.desktopOnly) && (!q || labelOf(t.label).toLowerCase().includes(q))),
  })).filter((g) => g.tabs.length > 0);
}
