// A user's picture (or the generated one for their id) with the status dot the presence map
// resolves to.
import { useLingui } from "@lingui/react";
import { Avatar, type AvatarSize } from "../ui/Avatar";
import { generatedAvatar } from "../ui/generatedAvatar";
import { pictureUrl } from "../ui/pictureUrl";
import { resolveStatus, usePresence } from "./presenceState";
import { STATUS_LABELS } from "./statusLabels";

export type AvatarUser = {
  id?: string | null;
  userId?: string | null;
  avatarUrl?: string | null;
  senderAvatar?: string | null;
  senderName?: string | null;
  name?: string | null;
  username?: string | null;
  [key: string]: unknown;
};

export { pictureUrl };

export const avatarSeed = (u: AvatarUser) => u.id || u.userId || u.senderName || u.name || u.username || "default";

export function UserAvatar({ user, size = "md", showStatus = false }: { user: AvatarUser; size?: AvatarSize; showStatus?: boolean }) {
  const { i18n } = useLingui();
  const id = user.id || user.userId || null;
  const entry = usePresence(id);
  const status = showStatus ? resolveStatus(entry, user) : null;
  return (
    <Avatar
      src={pictureUrl(user.avatarUrl ?? user.senderAvatar)}
      fallback={generatedAvatar(avatarSeed(user))}
      size={size}
      status={status}
      statusLabel={status ? i18n._(STATUS_LABELS[status]) : undefined}
    />
  );
}
