import { afterEach, beforeEach, expect, it } from "vitest";
import { dispatchIntegrationEvent, initialIntegrationFields, integrationStore, type IntegrationEvent } from "./integrationStore";
import { setStatusHooks, startStatusFeature, type MatchLine } from "./liveStatus";

const lines: (MatchLine | null)[] = [];
let stop: () => void;
beforeEach(() => {
  lines.length = 0;
  integrationStore.setState({
    ...initialIntegrationFields(),
    registry: [{ id: "cs2", version: "1", name: "G", module: "m.js", receiver: { type: "valve-gsi" }, match: { steamAppIds: ["730"] }, features: [{ id: "status", default: true }] }],
    installed: { cs2: { steamAppId: "730", cfgPath: "/x", cfgPresent: true } },
  });
  setStatusHooks({ setRichActivity: (l) => lines.push(l) });
  stop = startStatusFeature();
});
afterEach(() => stop());

it.each<[string, Record<string, Record<string, boolean>>, IntegrationEvent[], (MatchLine | null)[]]>([
  ["a status becomes the match line", {}, [{ type: "status", details: "Dust II 3 : 1", state: "Round 5" }], [{ details: "Dust II 3 : 1", state: "Round 5" }]],
  ["with the feature off a status clears it", { cs2: { status: false } }, [{ type: "status", details: "d", state: "s" }], [null]],
  ["a clear clears it", {}, [{ type: "clear" }], [null]],
  ["a match end or a round phase leaves it", {}, [{ type: "roundPhase", phase: "live", round: 1 }, { type: "death", round: 1 }], []],
])("%s", (_what, features, events, want) => {
  integrationStore.setState({ features });
  for (const e of events) dispatchIntegrationEvent("cs2", e);
  expect(lines).toEqual(want);
});
