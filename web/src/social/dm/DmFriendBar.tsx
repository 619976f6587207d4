// The bar over the composer while the peer is not a friend: the request's state and the way
// to answer, send or block.
import { Trans, useLingui } from "@lingui/react/macro";
import { acceptFriendRequest, blockUser, sendFriendRequest } from "../friendState";
import type { OpResult, RelationshipStatus } from "../friendTypes";
import type { Recipient } from "./useRecipientManager";
import { useRelationshipAction } from "./DmProfilePanel";

const NO_BAR = new Set<RelationshipStatus>(["friends", "self", "blocked", "blocked_by"]);

export function friendBarShown(status: RelationshipStatus | undefined, isBot: boolean): status is RelationshipStatus {
  return !!status && !NO_BAR.has(status) && !isBot;
}

export function DmFriendBar({ recipient: r, status }: { recipient: Recipient; status: RelationshipStatus | undefined }) {
  const { t } = useLingui();
  const act = useRelationshipAction(r.id);
  if (!friendBarShown(status, r.isBot === true)) return null;
  const recipientLabel = r.name || t`this user`;
  // The bar's own failure texts, over the store's.
  const run = (op: () => Promise<OpResult>, failed: string) => async (): Promise<OpResult> => {
    const res = await op();
    return res.success ? res : { ...res, error: failed };
  };
  const details = { name: r.name, username: r.username ?? "", avatarUrl: r.avatarUrl ?? "" };
  return (
    <div className="dm-friend-bar" role="status">
      <span className="dm-friend-bar-text">
        {status === "sent" ? (
          <Trans>
            Friend request sent to <strong>{recipientLabel}</strong>.
          </Trans>
        ) : status === "pending" ? (
          <Trans>
            <strong>{recipientLabel}</strong> wants to be your friend.
          </Trans>
        ) : (
          <Trans>
            <strong>{recipientLabel}</strong> is not on your friend list.
          </Trans>
        )}
      </span>
      <span className="dm-friend-bar-actions">
        {status === "sent" && <span className="dm-friend-bar-pending">{t`Pending`}</span>}
        {status === "pending" && (
          <button type="button" className="dm-button" onClick={() => void act(run(() => acceptFriendRequest(r.id), t`Failed to accept request`), t`Friend added`, "friends")}>
            {t`Accept`}
          </button>
        )}
        {status !== "sent" && status !== "pending" && (
          <button type="button" className="dm-button" onClick={() => void act(run(() => sendFriendRequest(r.id, "", details), t`Failed to send request`), t`Friend request sent`, "sent")}>
            {t`Add Friend`}
          </button>
        )}
        {status !== "sent" && (
          <button type="button" className="dm-button dm-button--secondary" onClick={() => void act(run(() => blockUser(r.id), t`Failed to block user`), t`User blocked`, "blocked")}>
            {t`Block`}
          </button>
        )}
      </span>
    </div>
  );
}
