// A channel's pinned messages beside its list, each with a jump and, for pinners, an unpin.
import { useEffect } from "react";
import { useLingui } from "@lingui/react/macro";
import type { Message, PinRecord } from "../../messages";
import { showErrorToast } from "../../ui/dialogs";
import { navigateTo } from "../navigation";
import { CloseIcon } from "../../ui/icons";
import { pagePart } from "../pageParts";
import "./channelView.css";

export type PinnedMessagesPanelProps = {
  serverId: string;
  channelId: string;
  canPin: boolean;
  onClose: () => void;
};

const pinId = (p: PinRecord): string | null => p.messageId ?? p.id ?? p.message?.id ?? null;

export function pinJumpPath(serverId: string, channelId: string, messageId: string): string {
  return `/servers/${encodeURIComponent(serverId)}/channels/${encodeURIComponent(channelId)}?msg=${encodeURIComponent(messageId)}`;
}

export function PinnedMessagesPanel({ serverId, channelId, canPin, onClose }: PinnedMessagesPanelProps) {
  const { t } = useLingui();
  const [useChannelPins, useMessages, pinStore, toPlainText] = [pagePart("useChannelPins"), pagePart("useMessages"), pagePart("pinStore"), pagePart("toPlainText")];
  const pins = useChannelPins(channelId);
  const loaded = useMessages(channelId);
  useEffect(() => {
    void pinStore.fetchPins(channelId);
  }, [channelId, pinStore]);

  const messageOf = (p: PinRecord): Message | undefined => p.message ?? loaded.find((m) => m.id === pinId(p));
  const jump = (id: string) => {
    try {
      navigateTo(pinJumpPath(serverId, channelId, id));
    } catch {
      showErrorToast(t`Couldn't load that message. Try again.`);
    }
  };
  const unpin = async (id: string) => {
    try {
      await pinStore.unpinMessage(channelId, id, serverId);
    } catch {
      showErrorToast(t`Couldn't unpin that message. Try again.`);
    }
  };

  const list = pins?.pins ?? [];
  return (
    <aside className="pins-panel" aria-label={t`Pinned Messages`}>
      <header className="pins-panel-header">
        <h2 className="pins-panel-title">{t`Pinned Messages`}</h2>
        <button type="button" className="pins-panel-close" aria-label={t`Close pins panel`} onClick={onClose}>
          <CloseIcon />
        </button>
      </header>
      {list.length === 0 && !pins?.loading ? (
        <div className="pins-panel-empty">
          <div className="pins-panel-empty-title">{t`No pinned messages yet.`}</div>
          <div className="pins-panel-empty-text">{t`Pin important messages so they're easy to find later.`}</div>
        </div>
      ) : (
        <ul className="pins-panel-list">
          {list.map((p) => {
            const id = pinId(p);
            if (!id) return null;
            const m = messageOf(p);
            return (
              <li key={id} className="pins-panel-item" data-pin-id={id}>
                <div className="pins-panel-author">{m?.senderName ?? m?.author?.displayName ?? m?.author?.username ?? ""}</div>
                <div className="pins-panel-text">{toPlainText(m?.content ?? "")}</div>
                <div className="pins-panel-actions">
                  <button type="button" className="button" onClick={() => jump(id)}>
                    {t`Jump to message`}
                  </button>
                  {canPin && (
                    <button type="button" className="button" onClick={() => void unpin(id)}>
                      {t`Unpin message`}
                    </button>
                  )}
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </aside>
  );
}
