// Test builds only: the tab store, the link check and a stand-in call for the window buttons.
import { setCallAdapter } from "../calls";
import { setDeveloperMode } from "../core/developerMode";
import { confirmExternalLink } from "../ui/overlays";
import { tabStore, type Tab } from "./layout/tabStore";
import { registerTestHook } from "./testHooks";

export function registerLayoutTestHooks(): void {
  registerTestHook("layout", {
    tabs: () => {
      const { tabs, activeTabId } = tabStore.getState();
      return { tabs, activeTabId };
    },
    setTabs: (tabs: Tab[], activeTabId: string | null) => tabStore.setState({ tabs, activeTabId }),
    confirmLink: (url: string) => confirmExternalLink(url),
    setDeveloperMode,
    // A call whose leave is recorded among the bridge stub's calls, so tests see the order.
    fakeCall: (serverId: string) =>
      setCallAdapter({
        inCall: () => true,
        callLocation: () => ({ serverId, channelId: null }),
        leaveBestEffort: () => (window as unknown as { __bridgeCalls?: { command: string }[] }).__bridgeCalls?.push({ command: "call:leave" }),
      }),
  });
}
