// A direct conversation dragged out of its row or the page header, for the workspace.
export const DRAG_DM = "application/x-corvel-dm";

export function offerDmDrag(e: { dataTransfer: DataTransfer }, userId: string): void {
  e.dataTransfer.setData(DRAG_DM, JSON.stringify({ userId }));
  e.dataTransfer.setData("text/plain", `corvel-dm:${userId}`);
  e.dataTransfer.effectAllowed = "copyMove";
}
