export { AuthHandoffGuard, signInPagePath } from "./AuthHandoffGuard";
export { BannedNotice, ServerTagPill, type ServerTag } from "./BannedNotice";
export { startSignInPage } from "./signInPage";
export type { PendingVerificationProps } from "./pages/PendingVerification";
export { AuthShell, type AuthShellProps } from "./AuthShell";
