import { toast } from "sonner";

export type ToastType = "success" | "error" | "warning" | "info" | (string & {});

export function showToast(message: string, type: ToastType = "success"): void {
  if (type === "success") toast.success(message);
  else if (type === "error") toast.error(message);
  else toast(message);
}

export const showSuccessToast = (message: string) => showToast(message, "success");
export const showErrorToast = (message: string) => showToast(message, "error");
export const showWarningToast = (message: string) => showToast(message, "warning");
export const showInfoToast = (message: string) => showToast(message, "info");

/** A notice that stays until dismissed by its id (a second one with the same id replaces it). */
export function showStickyNotice(id: string, message: string, type: "error" | "warning" | "info" = "error"): void {
  const opts = { id, duration: Infinity };
  if (type === "error") toast.error(message, opts);
  else if (type === "warning") toast.warning(message, opts);
  else toast(message, opts);
}

export function dismissNotice(id: string): void {
  toast.dismiss(id);
}

/** Copies the text and confirms it; without the clipboard, the text itself is shown to copy by hand. */
export function copyWithToast(text: string, done: string): void {
  const fallback = () => showToast(text, "info");
  if (!navigator.clipboard) return fallback();
  navigator.clipboard.writeText(text).then(() => showToast(done), fallback);
}
