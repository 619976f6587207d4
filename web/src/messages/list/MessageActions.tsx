// A message's hover bar and its menu.
import type { Message } from "../store/types";
import type { ListContextValue } from "./listContext";
import type { MessageGroupData } from "./types";

export type MessageActionsProps = { message: Message; group: MessageGroupData };

/** The bar of quick actions shown over a hovered row. */
export function MessageHoverBar(_props: MessageActionsProps) {
  return null;
}

/** Opens the message's menu at the pointer (right click) or under the "More" button. */
export function openMessageMenu(_e: { clientX: number; clientY: number; preventDefault?: () => void }, _message: Message, _ctx: ListContextValue): void {}
