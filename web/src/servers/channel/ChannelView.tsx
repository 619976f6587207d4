// What the server page shows for a text channel (and any type without a view of its own):
// the header, the age and terms gate, the preview banner, the messages with their composer,
// the refusals of a send as notices, the slow-mode countdown and the pins panel.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { useLingui } from "@lingui/react/macro";
import type { ConversationRef, SendParams, SendResult } from "../../messages";
import { showError, showErrorToast, showToast } from "../../ui/dialogs";
import { pagePart } from "../pageParts";
import { usePermissionState } from "../permissionState";
import { getServerById, joinServerByInvite } from "../serverActions";
import { useServerStore } from "../serverStoreState";
import type { Channel } from "../types";
import { useChannelAccepted, acceptChannel } from "./acceptedChannels";
import { ChannelHeader, type ChannelHeaderProps } from "./ChannelHeader";
import { isGated, loadErrorText, previewState, refusalNotice, sendExceptionNotice, slowModeOf, viewPermits, type RefusalNotice } from "./channelViewState";
import { PinnedMessagesPanel } from "./PinnedMessagesPanel";
import { recordSend, recordSlowmodeRefusal, useSlowmodeRemaining } from "./slowmode";
import "./channelView.css";

/** The page's parts of the header: the channel-list toggle and the panels it hosts. */
export type ChannelViewHeader = Omit<ChannelHeaderProps, "serverId" | "channel" | "onTogglePins" | "voiceStates">;

/** `side` is the page's panel (members or search), drawn under the header so the header's buttons keep their places. */
export type ChannelViewProps = { serverId: string; channelId: string; postId?: string | null; header?: ChannelViewHeader; side?: ReactNode };

const notify = (n: RefusalNotice | null) => n && void showError(n.title, n.text);

export function ChannelView({ serverId, channelId, postId = null, header, side = null }: ChannelViewProps) {
  const channel = useServerStore((s) => (s.serverChannels[serverId] ?? []).find((c) => c.id === channelId) ?? null);
  const accepted = useChannelAccepted(channelId);
  const [pinsOpen, setPinsOpen] = useState(false);
  const cache = usePermissionState((s) => s.userPermissions[serverId]);
  const gated = isGated(channel) && !accepted;

  useEffect(() => setPinsOpen(false), [channelId]);

  const headerProps: ChannelHeaderProps = {
    ...header,
    serverId,
    channel,
    onTogglePins: () => setPinsOpen((o) => !o),
    openPanel: pinsOpen ? "pins" : (header?.openPanel ?? null),
  };
  return (
    <div className="channel-view" data-channel-id={channelId}>
      <ChannelHeader {...headerProps} />
      <div className="channel-view-body">
        {gated ? (
          <ChannelGate channel={channel!} />
        ) : (
          <ChannelMessages serverId={serverId} channelId={channelId} channel={channel} postId={postId} cache={cache} />
        )}
        {pinsOpen && !gated && <PinnedMessagesPanel serverId={serverId} channelId={channelId} canPin={viewPermits(cache, channelId, "PIN_MESSAGES")} onClose={() => setPinsOpen(false)} />}
        {side}
      </div>
    </div>
  );
}

function ChannelGate({ channel }: { channel: Channel }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const terms = typeof channel.termsText === "string" ? channel.termsText.trim() : "";
  return (
    <div className="channel-gate" role="region" aria-label={`#${channel.name ?? ""}`}>
      <div className="channel-gate-card">
        <h2 className="channel-gate-name">#{channel.name}</h2>
        <p className="channel-gate-reason">{channel.isNsfw ? t`This channel is marked as age-restricted (NSFW)` : t`This channel requires you to accept terms before viewing`}</p>
        {terms && (
          <section className="channel-gate-terms">
            <h3 className="channel-gate-terms-title">{t`Channel Terms`}</h3>
            <div className="channel-gate-terms-text">{terms}</div>
          </section>
        )}
        <p className="channel-gate-note">{t`You must agree to continue viewing this channel.`}</p>
        <div className="channel-gate-actions">
          <button type="button" className="button" onClick={() => void navigate(-1)}>
            {t`Go Back`}
          </button>
          <button type="button" className="button button-primary" onClick={() => acceptChannel(channel.id)}>
            {t`I Agree`}
          </button>
        </div>
      </div>
    </div>
  );
}

type MessagesProps = { serverId: string; channelId: string; channel: Channel | null; postId: string | null; cache: Readonly<Record<string, number>> | undefined };

function ChannelMessages({ serverId, channelId, channel, postId, cache }: MessagesProps) {
  const { t } = useLingui();
  const [useLoadingState, useMessages, useLinkedJumpDone] = [pagePart("useLoadingState"), pagePart("useMessages"), pagePart("useLinkedJumpDone")];
  const [messageStore, sendMessage, ConversationPane] = [pagePart("messageStore"), pagePart("sendMessage"), pagePart("ConversationPane")];
  const loading = useLoadingState(channelId);
  const held = useMessages(channelId).length > 0;

  useEffect(() => {
    messageStore.setActiveChannel(channelId, false);
    return () => messageStore.clearActiveChannel();
  }, [channelId, messageStore]);

  const slow = slowModeOf(channel);
  const slowActive = slow > 0 && !viewPermits(cache, channelId, "BYPASS_SLOWMODE");
  const remaining = useSlowmodeRemaining(channelId, slow, slowActive);
  const slowRef = useRef(slow);
  slowRef.current = slow;

  const send = useCallback(
    async (params: SendParams, urls?: readonly string[]): Promise<SendResult> => {
      let result: SendResult;
      try {
        result = await sendMessage(params, urls);
      } catch (e) {
        const notice = sendExceptionNotice(e);
        notify(notice);
        return { success: false, error: notice.text };
      }
      if (result.success) {
        if (slowRef.current > 0) recordSend(channelId);
      } else if (result.type === "slowmode_active") {
        recordSlowmodeRefusal(channelId, slowRef.current, result.retryAfter);
      } else {
        notify(refusalNotice(result));
      }
      return result;
    },
    [channelId, sendMessage],
  );

  const onLinkedJump = useLinkedJumpDone();

  const conversation = useMemo<ConversationRef>(
    () => ({ key: channelId, isDM: false, channelId, serverId, peerId: null, channelName: channel?.name ?? null, channelType: channel?.type ?? null, threadPostId: postId }),
    [channelId, serverId, channel?.name, channel?.type, postId],
  );

  // A guest may be refused the history; the way to join stays.
  if (loading.fetchError && !held) {
    return (
      <div className="channel-load-failed">
        <div className="channel-load-error" role="alert">
          <p>{loadErrorText(loading.fetchError)}</p>
          <button type="button" className="button" onClick={() => void messageStore.fetchInitialMessages(channelId, false)}>
            {t`Try again`}
          </button>
        </div>
        <PreviewBanner serverId={serverId} />
      </div>
    );
  }
  return (
    <ConversationPane
      conversation={conversation}
      send={send}
      slowmodeRemaining={slowActive ? remaining : 0}
      onLinkedJump={onLinkedJump}
      aboveComposer={<PreviewBanner serverId={serverId} />}
    />
  );
}

function PreviewBanner({ serverId }: { serverId: string }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const [search, setSearch] = useSearchParams();
  const servers = useServerStore((s) => s.servers);
  const known = servers.find((s) => s.id === serverId) ?? null;
  // A server the user is not in is known only by its public lookup.
  const lookup = useQuery({ queryKey: ["servers", "public", serverId], queryFn: () => getServerById(serverId), enabled: !known && !!serverId });
  const server = known ?? lookup.data ?? null;
  const state = previewState(serverId, servers, server, search.get("ispreview"));
  const [joining, setJoining] = useState(false);
  if (!state.isPreview) return null;

  if (state.isForcedPreview) {
    const full = () =>
      setSearch(
        (prev) => {
          const next = new URLSearchParams(prev);
          next.delete("ispreview");
          return next;
        },
        { replace: true },
      );
    return (
      <div className="preview-banner" role="status">
        <span>{t`You're viewing this server in preview mode.`}</span>
        <button type="button" className="button button-primary" onClick={full}>
          {t`Switch to full chat`}
        </button>
      </div>
    );
  }

  const join = async () => {
    if (joining) return;
    setJoining(true);
    try {
      const res = await joinServerByInvite(serverId, true);
      if (res.success) {
        showToast(t`Joined!`);
        void navigate(`/servers/${encodeURIComponent(serverId)}`, { replace: true });
      } else {
        showErrorToast(res.error || t`Couldn't join. Try again.`);
      }
    } catch {
      showErrorToast(t`Couldn't join. Try again.`);
    } finally {
      setJoining(false);
    }
  };
  const name = server?.name;
  return (
    <div className="preview-banner" role="status">
      <div className="preview-banner-text">
        <strong>{t`You're viewing as a guest.`}</strong>
        <span>{name ? t`Join ${name} to send messages, react, and join voice channels.` : t`Join the server to send messages, react, and join voice channels.`}</span>
      </div>
      <button type="button" className="button button-primary" disabled={joining} onClick={() => void join()}>
        {t`Join Server`}
      </button>
    </div>
  );
}
