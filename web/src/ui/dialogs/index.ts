export { Modal, type ModalProps } from "./Modal";
export { DialogHost } from "./DialogHost";
export { ToggleSwitch, type ToggleSwitchProps } from "./ToggleSwitch";
export { openConfirmDialog, openPromptDialog, type ConfirmOptions, type PromptOptions } from "./dialogRequests";
export { showAlert, showConfirm, showError, showSuccess, type DialogResult, type AlertOptions } from "./dialogs";
export { copyWithToast, dismissNotice, showErrorToast, showInfoToast, showStickyNotice, showSuccessToast, showToast, showWarningToast } from "./toasts";
