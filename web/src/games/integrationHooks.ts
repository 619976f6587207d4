// What the integrations need of the live status, the recaps and the squad board, which are
// built beside them; each entry is a neutral default until its owner sets it.

export type IntegrationHooks = {
  /** Loads and starts the live status, recap and squad features; run once, in parallel. */
  featureStarters: Array<() => Promise<void> | void>;
  /** Clears the activity's match line (the live status switched off). */
  clearRichActivity: () => void;
  stopSharingSquadState: () => void;
  /** Where an integration's recaps go without asking, as a label; null when Corvel asks each time. */
  rememberedDestinationLabel: (integrationId: string) => string | null;
  forgetDestination: (integrationId: string) => void;
};

const noop = () => {};

export const integrationHooks: IntegrationHooks = {
  featureStarters: [],
  clearRichActivity: noop,
  stopSharingSquadState: noop,
  rememberedDestinationLabel: () => null,
  forgetDestination: noop,
};

export function setIntegrationHooks(hooks: Partial<IntegrationHooks>): void {
  Object.assign(integrationHooks, hooks);
}
