// The games area's public surface.
export { startGameIntegrations } from "./gameIntegrations";
export { IntegrationSetupPrompt } from "./IntegrationSetup";
export { setIntegrationHooks, type IntegrationHooks } from "./integrationHooks";
export { integrationStore, isFeatureOn, onIntegrationEvent, type IntegrationEvent } from "./integrationStore";
export { registerIntegrationTestHooks } from "./integrationTestHooks";
export {
  getPlayingGame,
  setActivityDetectionEnabled,
  setRichActivity,
  startActivityDetection,
  stopActivityDetection,
  subscribePlayingGame,
  type MatchLine,
  type PlayingGame,
} from "./activityDetection";
