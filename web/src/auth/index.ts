export { AuthHandoffGuard, signInPagePath } from "./AuthHandoffGuard";
export { BannedNotice, ServerTagPill, type ServerTag } from "./BannedNotice";
export { startSignInPage } from "./signInPage";
export type { PendingVerificationProps } from "./pages/PendingVerification";
export { filterCode } from "./signInRules";
export { checkBirthYear, birthYearInput } from "./welcome";
export { UnderageYearText } from "./BirthYearPrompt";
