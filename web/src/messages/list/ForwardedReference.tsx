// The header of a forwarded message: where it came from, and for a public server the user
// is not in, the server's card and a way in.
import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { channelResolver, joinServerByInvite, navigateTo, useServerStore } from "../../servers";
import { Modal, showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { inviteInitials } from "../body/InviteCard";
import { safeHttpUrl } from "../body/urls";
import type { ForwardedRef } from "../store/types";
import { useListContext } from "./listContext";
import { usePublicCard, type PublicServerCard } from "./publicCards";
import { ForwardIcon } from "../../ui/icons";

function sourcePath(ref: ForwardedRef): string | null {
  if (!ref.serverId || !ref.channelId) return null;
  const base = `/servers/${encodeURIComponent(ref.serverId)}/channels/${encodeURIComponent(ref.channelId)}`;
  return ref.messageId ? `${base}?msg=${encodeURIComponent(ref.messageId)}` : base;
}

export function ForwardedReference({ forwarded: ref }: { forwarded: ForwardedRef }) {
  const { t } = useLingui();
  const ctx = useListContext();
  const isMember = useServerStore((s) => !!ref.serverId && s.servers.some((x) => x.id === ref.serverId));
  const serverName = useServerStore((s) => ref.serverName || s.servers.find((x) => x.id === ref.serverId)?.name || "");
  const channelName = ref.channelName || (ref.channelId ? channelResolver(ref.channelId)?.name : "") || "";
  // Until the user's servers are known, membership cannot be told apart from its absence.
  const serversKnown = useServerStore((s) => s.servers.length > 0);
  const card = usePublicCard(ref.serverId, serversKnown && !isMember);
  const [asking, setAsking] = useState(false);

  const openSource = () => {
    if (ref.messageId && ref.channelId && ref.channelId === ctx.conversation.channelId) {
      ctx.handlers.scrollToMessage(ref.messageId);
      return;
    }
    const path = sourcePath(ref);
    if (path) navigateTo(path);
  };
  const onHeader = () => {
    if (isMember) openSource();
    else if (card) setAsking(true);
  };
  const author = ref.authorName || t`Unknown User`;
  return (
    <div className="forwarded-reference">
      <button type="button" className="forwarded-header" onClick={onHeader} disabled={!isMember && !card}>
        <span className="forwarded-icon" aria-hidden="true">
          <ForwardIcon />
        </span>
        <span>{t`Forwarded from`}</span> <strong className="forwarded-author">{author}</strong>
        {channelName && (
          <>
            {" "}
            <span>{t`in`}</span> <span className="forwarded-channel">#{channelName}</span>
          </>
        )}
        {serverName && <span className="forwarded-server"> · {serverName}</span>}
      </button>
      {!isMember && card && <PublicCard card={card} onJoin={() => setAsking(true)} />}
      {asking && card && <JoinDialog card={card} onClose={() => setAsking(false)} onJoined={openSource} />}
    </div>
  );
}

function ServerIcon({ card }: { card: PublicServerCard }) {
  const icon = safeHttpUrl(card.icon);
  return icon ? <img className="public-card-icon" src={icon} alt="" /> : <span className="public-card-icon public-card-initials">{inviteInitials(card.name)}</span>;
}

const hasCount = (card: PublicServerCard): card is PublicServerCard & { memberCount: number } => typeof card.memberCount === "number" && Number.isFinite(card.memberCount);

function PublicCard({ card, onJoin }: { card: PublicServerCard; onJoin: () => void }) {
  const { t } = useLingui();
  const members = hasCount(card) ? card.memberCount : null;
  return (
    <div className="public-card" data-server-id={card.id}>
      <ServerIcon card={card} />
      <div className="public-card-text">
        <div className="public-card-name">{card.name}</div>
        <div className="public-card-meta">{members !== null ? t`${members} members · Public server` : t`Public server`}</div>
      </div>
      <button type="button" className="button button-primary public-card-join" onClick={onJoin}>
        {t`Join`}
      </button>
    </div>
  );
}

function JoinDialog({ card, onClose, onJoined }: { card: PublicServerCard; onClose: () => void; onJoined: () => void }) {
  const { t } = useLingui();
  const [joining, setJoining] = useState(false);
  const name = card.name;
  const join = async () => {
    setJoining(true);
    try {
      const res = await joinServerByInvite(card.id, true, { name: card.name, icon: card.icon ?? null, description: card.description ?? undefined });
      if (res.success) {
        showSuccessToast(t`You've joined ${name}`);
        onClose();
        onJoined();
      } else {
        showErrorToast(res.error || t`Couldn't join this server. Try again later.`);
      }
    } catch {
      showErrorToast(t`Couldn't join this server. Check your connection and try again.`);
    } finally {
      setJoining(false);
    }
  };
  const n = hasCount(card) ? card.memberCount : null;
  return (
    <Modal
      isOpen
      onClose={onClose}
      dismissable={!joining}
      title={t`Join ${name}?`}
      size="sm"
      footer={
        <div className="join-dialog-buttons">
          <button type="button" className="button button-secondary" onClick={onClose} disabled={joining}>
            {t`Cancel`}
          </button>
          <button type="button" className="button button-primary" data-autofocus onClick={() => void join()} disabled={joining}>
            {t`Join server`}
          </button>
        </div>
      }
    >
      <div className="join-dialog-server">
        <ServerIcon card={card} />
        <div>
          <div className="public-card-name">{name}</div>
          {n !== null && <div className="public-card-meta">{t`${n} members`}</div>}
        </div>
      </div>
      <p className="join-dialog-text">{t`This message was forwarded from ${name}, a public server you're not in yet. Join it to see the message in its channel.`}</p>
    </Modal>
  );
}
