// stub: replaced by the notification service
export type PermissionStatus = "granted" | "denied" | "default" | "unknown";

export async function getPermissionStatus(): Promise<PermissionStatus> {
  return typeof Notification === "undefined" ? "unknown" : Notification.permission;
}

export async function openNotificationSettings(): Promise<boolean> {
  return false;
}
