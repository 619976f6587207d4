// The friends panel's rows from the friend store, the presence map and the voice states, and
// the one batch of name lookups for friends and senders whose entries carry no name.
import { useEffect, useMemo, useState } from "react";
import type { Friendship } from "../friendTypes";
import { resolveStatus, type Presence } from "../presenceState";
import { fetchUserProfile } from "../userProfileCache";
import type { FriendRow } from "./homeModel";
import type { HomeVoiceState, HomeVoiceStates } from "./homeSources";

type Named = { id: string; name?: string };
type ChannelNames = Readonly<Record<string, readonly { id: string; name?: string }[] | undefined>>;

/** Where each user is in voice: the first place the states name them. */
export function voicePlaces(voice: HomeVoiceStates): Map<string, { serverId: string; channelId: string; state: HomeVoiceState }> {
  const out = new Map<string, { serverId: string; channelId: string; state: HomeVoiceState }>();
  for (const [serverId, channels] of Object.entries(voice))
    for (const [channelId, users] of Object.entries(channels ?? {}))
      for (const state of Object.values(users ?? {})) if (state?.userId && !out.has(state.userId)) out.set(state.userId, { serverId, channelId, state });
  return out;
}

export function buildFriendRows(
  friends: readonly Friendship[],
  presence: (userId: string) => Presence | undefined,
  lookedUp: Readonly<Record<string, string | undefined>>,
  voice: HomeVoiceStates,
  servers: readonly Named[],
  channels: ChannelNames,
  now = Date.now(),
): FriendRow[] {
  const places = voicePlaces(voice);
  return friends.map((f) => {
    const d = f.details;
    const p = presence(f.otherUserId);
    const place = places.get(f.otherUserId);
    const activity = p?.activityName || p?.statusText || d.customStatus || d.statusText || "";
    const channelName = place ? (channels[place.serverId]?.find((c) => c.id === place.channelId)?.name ?? null) : null;
    const serverName = place ? (servers.find((s) => s.id === place.serverId)?.name ?? null) : null;
    return {
      id: f.otherUserId,
      name: d.name || lookedUp[f.otherUserId] || d.username || "…",
      username: d.username ?? "",
      avatarUrl: d.avatarUrl,
      status: resolveStatus(p, d as Record<string, unknown>, now),
      activity: typeof activity === "string" ? activity : "",
      voice: place
        ? { channelName: channelName || null, serverName: serverName || null, streaming: !!place.state.selfStream, muted: !!(place.state.selfMute || place.state.selfDeaf) }
        : null,
    };
  });
}

/** A user's name for lists (the profile cache shares and keeps lookups): "User " and the id's start when unknown. */
function lookUpName(id: string): Promise<string> {
  return fetchUserProfile(id).then(
    (u) => (typeof u.name === "string" && u.name) || (typeof u.username === "string" && u.username) || `User ${id.slice(0, 6)}`,
    () => `User ${id.slice(0, 6)}`,
  );
}

/** Names of the given users, looked up together; entries fill in as the batch answers. */
export function useLookedUpNames(ids: readonly string[]): Record<string, string> {
  const key = [...new Set(ids)].sort().join("\n");
  const [names, setNames] = useState<Record<string, string>>({});
  useEffect(() => {
    if (!key) return;
    let live = true;
    const list = key.split("\n");
    void Promise.all(list.map(async (id) => [id, await lookUpName(id)] as const)).then((pairs) => {
      if (live) setNames((old) => ({ ...old, ...Object.fromEntries(pairs) }));
    });
    return () => {
      live = false;
    };
  }, [key]);
  return names;
}

/** Friends whose entries carry no name. */
export function useFriendNames(friends: readonly Friendship[]): Record<string, string> {
  const ids = useMemo(() => friends.filter((f) => !f.details.name).map((f) => f.otherUserId), [friends]);
  return useLookedUpNames(ids);
}
