export { AuthHandoffGuard, signInPagePath } from "./AuthHandoffGuard";
export { BannedNotice, ServerTagPill, type ServerTag } from "./BannedNotice";
export { startSignInPage } from "./signInPage";
