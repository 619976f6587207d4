// The short functions screens use to ask for confirmation or report an outcome.
import { t } from "@lingui/core/macro";
import { openConfirmDialog } from "./dialogRequests";
import { showToast } from "./toasts";

export type DialogResult = { isConfirmed: boolean; isDismissed: boolean; value: boolean };
export type AlertIcon = "info" | "success" | "error" | "warning";
export type AlertOptions = {
  title?: string;
  text?: string;
  icon?: AlertIcon;
  showCancelButton?: boolean;
  confirmButtonText?: string;
  cancelButtonText?: string;
};

const result = (answer: boolean): DialogResult => ({ isConfirmed: answer, isDismissed: !answer, value: answer });

export async function showConfirm(
  title: string,
  text: string,
  confirmLabel: string = t`Confirm`,
  destructive = true,
): Promise<DialogResult> {
  return result(await openConfirmDialog({ title, body: text, confirmLabel, destructive }));
}

export async function showAlert({
  title = "",
  text = "",
  icon = "info",
  showCancelButton = false,
  confirmButtonText,
  cancelButtonText,
}: AlertOptions): Promise<DialogResult> {
  if (showCancelButton) {
    const answer = await openConfirmDialog({
      title,
      body: text,
      confirmLabel: confirmButtonText ?? t`Confirm`,
      cancelLabel: cancelButtonText,
      destructive: icon === "error" || icon === "warning",
    });
    return result(answer);
  }
  const message = text ? `${title} — ${text}` : title;
  showToast(message, icon === "error" ? "error" : icon === "success" ? "success" : "plain");
  return result(true);
}

export function showSuccess(title: string = t`Success!`, text = ""): Promise<DialogResult> {
  return showAlert({ title, text, icon: "success" });
}

export function showError(title: string = t`Error!`, text: string = t`Something went wrong.`): Promise<DialogResult> {
  return showAlert({ title, text, icon: "error" });
}
