// Deleting the rows picked in selection mode, after asking.
import { t } from "@lingui/core/macro";
import { showConfirm, showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { deleteMessagesBulk } from "../send/messageSend";
import { exitSelectionMode, selectionState } from "./selection";

export async function bulkDeleteSelection(): Promise<void> {
  const { channelId, serverId, selectedIds } = selectionState.getState();
  const ids = [...selectedIds];
  if (!channelId || ids.length === 0) return;
  const count = ids.length;
  const answer = await showConfirm(t`Delete ${count} message(s)?`, t`This cannot be undone.`, t`Delete`);
  if (!answer.isConfirmed) return;
  const result = await deleteMessagesBulk(channelId, serverId ?? "", ids);
  if (result.success) {
    showSuccessToast(t`Deleted ${count} message(s)`);
    exitSelectionMode();
  } else {
    showErrorToast(t`Failed to delete messages`);
  }
}
