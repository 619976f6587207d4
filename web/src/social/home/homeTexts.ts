// The counted texts of the home views, as functions the components call while rendering
// (they re-render through useLingui when the language changes).
import { plural } from "@lingui/core/macro";

type Count = { n: number };

export const requestsText = (requestCount: number) => plural(requestCount, { one: "# friend request", other: "# friend requests" });
export const unreadConversationsText = (unreadDmCount: number) =>
  plural(unreadDmCount, { one: "# unread conversation", other: "# unread conversations" });
export const searchFriendsText = (c: Count) => plural(c.n, { one: "Search # friend", other: "Search # friends" });
export const inVoiceText = (c: Count, names: string) => plural(c.n, { one: `${names} is in voice.`, other: `${names} are in voice.` });
export const peopleInVoiceText = (c: Count) => plural(c.n, { one: "# person is in voice.", other: "# people are in voice." });
export const friendsHereText = (c: Count) => plural(c.n, { one: "# friend here", other: "# friends here" });
export const serversInCommonText = (c: Count) => plural(c.n, { one: "# server in common", other: "# servers in common" });
export const matchingMessagesText = (c: Count) => plural(c.n, { one: "# matching message", other: "# matching messages" });
export const moreMessagesText = (c: Count) => plural(c.n, { one: "# more message", other: "# more messages" });
