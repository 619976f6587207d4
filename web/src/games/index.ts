// The games area's public surface.
export { startGameIntegrations } from "./gameIntegrations";
export { IntegrationSetupPrompt } from "./IntegrationSetup";
export { setIntegrationHooks, type IntegrationHooks } from "./integrationHooks";
export { integrationStore, isFeatureOn, onIntegrationEvent, type IntegrationEvent } from "./integrationStore";
export { registerIntegrationTestHooks } from "./integrationTestHooks";
export { startStatusFeature, setStatusHooks } from "./liveStatus";
export { startSquadFeature, stopSharingSquadState, resetSquad } from "./squad";
export { SquadBoard } from "./SquadBoard";
export { startRecapsFeature, resetRecaps, getRememberedDestination, rememberDestination, destinationLabel, postRecap, type RecapDestination } from "./recaps";
export { RecapShareHost } from "./RecapShareDialog";
export { PlayInviteCard } from "./PlayInviteCard";
export { GameRecapCard } from "./GameRecapCard";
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
