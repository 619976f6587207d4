// The updates area's public surface: the updater's status, the title strip's indicator, the
// roll-out overlay, the About tab and the announcement processors.
export { appUpdateAnnouncement, checkForUpdateNow, getAppUpdate, installUpdateNow, subscribeAppUpdate, useAppUpdate, type AppUpdateSnapshot } from "./store";
export { UpdateIndicator } from "./UpdateIndicator";
export { AppUpdateOverlay } from "./AppUpdateOverlay";
export { AboutTab } from "./AboutTab";
export { setUpdateHooks } from "./updateHooks";
export { updateProcessors } from "./events";
