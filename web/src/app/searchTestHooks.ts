// Test builds only: mounting the search panel for a scope until a view of its own does.
import type { SearchScope } from "../messages/search";
import { navigateTo } from "../servers";
import { registerTestHook } from "./testHooks";

export function searchPanelPath(scope: SearchScope): string {
  const q = new URLSearchParams();
  if (scope.kind === "dm") q.set("dm", scope.userId);
  else if (scope.kind === "channel") {
    q.set("channel", scope.channelId);
    q.set("name", scope.channelName);
    if (scope.serverId) q.set("server", scope.serverId);
  } else q.set("server", scope.serverId);
  return `/__test/search?${q}`;
}

export function registerSearchTestHooks(): void {
  registerTestHook("search", { mount: (scope: SearchScope) => navigateTo(searchPanelPath(scope)) });
}
