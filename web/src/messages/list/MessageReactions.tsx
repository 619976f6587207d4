// The reactions under a message.
import type { Message } from "../store/types";

export function MessageReactions(_props: { message: Message }) {
  return null;
}
