// The banner lives with the design system; the sign-in pages show it too.
export { ReachabilityBanner } from "../../ui/ReachabilityBanner";
