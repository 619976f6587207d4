export { requestMemberList, requestServerMembers, subscribeMemberRange, unsubscribeMemberList } from "./gateway";
