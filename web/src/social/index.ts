export { requestMemberList, requestServerMembers, subscribeMemberRange, unsubscribeMemberList } from "./gateway";
export { socialProcessors } from "./events";
