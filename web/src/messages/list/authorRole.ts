// The author's standing in a server for a group's header: the colour of their highest
// coloured role and the badge (owner, admin or their top role).
import { useMemo } from "react";
import { usePermissionState, useServerStore, type Server } from "../../servers";

export type AuthorBadge = { kind: "owner" | "admin" | "role"; name: string };
export type AuthorStanding = { color: string | null; badge: AuthorBadge | null };

const NONE: AuthorStanding = { color: null, badge: null };

export function authorStanding(server: Pick<Server, "ownerId" | "custom_roles" | "member_roles"> | null | undefined, admins: readonly string[] | undefined, userId: string): AuthorStanding {
  if (!server || !userId) return NONE;
  const ids = new Set(server.member_roles?.[userId] ?? []);
  const roles = (server.custom_roles ?? []).filter((r) => ids.has(r.id)).sort((a, b) => (b.position ?? 0) - (a.position ?? 0));
  const color = roles.find((r) => r.color)?.color ?? null;
  const badge: AuthorBadge | null =
    server.ownerId === userId
      ? { kind: "owner", name: "" }
      : admins?.includes(userId)
        ? { kind: "admin", name: "" }
        : roles[0]?.name
          ? { kind: "role", name: roles[0].name }
          : null;
  return { color, badge };
}

export function useAuthorStanding(serverId: string | null, userId: string): AuthorStanding {
  const server = useServerStore((s) => (serverId ? s.servers.find((x) => x.id === serverId) : undefined));
  const admins = usePermissionState((s) => (serverId ? s.permissionSeeds[serverId]?.additionalAdmins : undefined));
  return useMemo(() => authorStanding(server, admins, userId), [server, admins, userId]);
}
