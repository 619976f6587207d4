// The live match status: a module's "status" events become the match line of the user's
// activity; activity reporting decides when the line reaches the platform.
import { isFeatureOn, onIntegrationEvent } from "./integrationStore";

export type MatchLine = { details?: string; state?: string };

// Activity reporting owns the match line; it fills this in when it starts.
export const statusHooks: { setRichActivity: (line: MatchLine | null) => void } = {
  setRichActivity: () => {},
};

export function setStatusHooks(h: Partial<typeof statusHooks>): void {
  Object.assign(statusHooks, h);
}

export function startStatusFeature(): () => void {
  return onIntegrationEvent((id, ev) => {
    if (ev.type === "status") statusHooks.setRichActivity(isFeatureOn(id, "status") ? { details: ev.details, state: ev.state } : null);
    else if (ev.type === "clear") statusHooks.setRichActivity(null);
  });
}
