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
