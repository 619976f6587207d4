// Desktop notifications through the shell's notification add-on (the session's notification
// service). A remote icon address is not fetched: the program's own icon is shown instead.
import { invoke } from "./index";

/** `group` is accepted for callers that group by tag; the add-on ignores it. */
export type NotificationOptions = { title: string; body?: string; icon?: string; group?: string };
export type PermissionState = "granted" | "denied" | "prompt" | "prompt-with-rationale";

export function isPermissionGranted(): Promise<boolean> {
  return invoke("plugin:notification|is_permission_granted");
}

export function requestPermission(): Promise<PermissionState> {
  return invoke("plugin:notification|request_permission");
}

export function sendNotification(options: NotificationOptions): Promise<void> {
  return invoke("plugin:notification|notify", { options });
}
