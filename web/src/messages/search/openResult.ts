// Opening a found message: its conversation's address with `?msg=`, and a jump request
// for a list that already shows that conversation.
import { navigateTo } from "../../servers";
import { requestScrollToMessage } from "../list/jump";
import type { SearchResult, SearchScope } from "./searchApi";

export function resultTarget(scope: SearchScope, m: SearchResult): { path: string; key: string } | null {
  const msg = `?msg=${encodeURIComponent(m.id)}`;
  if (scope.kind === "dm") return { path: `/dm/${encodeURIComponent(scope.userId)}${msg}`, key: scope.userId };
  const channelId = m.channelId ?? (scope.kind === "channel" ? scope.channelId : null);
  const serverId = m.serverId ?? scope.serverId ?? null;
  if (!channelId || !serverId) return null;
  return { path: `/servers/${encodeURIComponent(serverId)}/channels/${encodeURIComponent(channelId)}${msg}`, key: channelId };
}

export function openSearchResult(scope: SearchScope, m: SearchResult): boolean {
  const target = resultTarget(scope, m);
  if (!target) return false;
  navigateTo(target.path);
  requestScrollToMessage(target.key, m.id);
  return true;
}
