export { AuthHandoffGuard, signInPagePath } from "./AuthHandoffGuard";
export { BannedNotice, ServerTagPill, type ServerTag } from "./BannedNotice";
export { startSignInPage } from "./signInPage";
export { WelcomeFlow } from "./WelcomeFlow";
export { BirthYearPrompt } from "./BirthYearPrompt";
export type { PendingVerificationProps } from "./pages/PendingVerification";
