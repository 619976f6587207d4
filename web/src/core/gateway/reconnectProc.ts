// After a reconnection: fetch what the open channels missed, mark the others as stale,
// re-send the open server and member range, reload points, and drop cached user and
// member data. Each step's failure is logged and the next step still runs.
import { createLogger } from "../logger";
import type { RouterContext } from "./eventRouter";
import { gatewayHooks } from "./gatewayHooks";
import { socketService } from "./socketService";

const log = createLogger("Reconnect");

function step(label: string, fn: () => unknown): Promise<void> {
  return Promise.resolve()
    .then(fn)
    .then(
      () => {},
      (e: unknown) => log.error(`${label}:`, e),
    );
}

async function fillGap(): Promise<void> {
  const live = [...new Set(gatewayHooks.viewedChannelIds())];
  gatewayHooks.markOtherChannelsStale(live);
  const ids = live.filter((id) => gatewayHooks.isChannelAtNewest(id));
  if (ids.length === 0) return;
  log.log(`Filling reconnect gap for ${ids.join(", ")}`);
  await Promise.all(
    ids.map((id) =>
      Promise.resolve()
        .then(() => gatewayHooks.fetchNewerMessages(id))
        .catch((e: unknown) => log.warn(`Gap fill failed: ${id}`, e)),
    ),
  );
}

export async function processReconnect(_payload: unknown, context: RouterContext): Promise<void> {
  log.log("Socket reconnected — fetching missed messages and refreshing stale data");
  // The fetches run while the next steps go on.
  const gap = step("Gap fill", fillGap);
  const serverId = gatewayHooks.activeServerId();
  await step("Active server", () => {
    if (!serverId) return;
    socketService.setActiveServer(serverId);
    log.log(`Re-sent setActiveServer: ${serverId}`);
  });
  await step("Member list", () => {
    const range = serverId ? gatewayHooks.subscribedMemberRange() : null;
    if (!range) return;
    gatewayHooks.requestMemberRange(range);
    log.log(`Re-subscribed member list: ${range.serverId} (${range.start}-${range.end})`);
  });
  const points = step("Points", () => (gatewayHooks.pointsLoaded() ? gatewayHooks.reloadPoints() : undefined));
  await step("Query cache", () => {
    for (const prefix of ["userdata", "members"]) {
      void context.queryClient?.invalidateQueries({
        predicate: (q) => typeof q.queryKey[0] === "string" && q.queryKey[0].startsWith(prefix),
      });
    }
  });
  await Promise.all([gap, points]);
}
