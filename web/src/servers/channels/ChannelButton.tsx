// One row of the channel list: icon or lock, name, tags, badge, the edit button and, under
// a voice channel, the people in it.
import { memo, useEffect, useState, useSyncExternalStore, type DragEvent, type MouseEvent } from "react";
import { useLingui } from "@lingui/react/macro";
import { BellOffIcon, ChannelIcon, PencilIcon } from "../../ui/icons";
import { isVoiceType, type Channel } from "../types";
import { badgeText } from "./channelListModel";
import { channelListHooks } from "./listHooks";
import { AUTO_JOIN_DELAY_MS, autoJoinAfterMove } from "./voiceRows";
import { EmojiText } from "../../ui/emoji";

export type ChannelButtonProps = {
  channel: Channel;
  groupId: string;
  selected: boolean;
  locked: boolean;
  badge: number;
  muted: boolean;
  manageable: boolean;
  draggable: boolean;
  dropMark: "before" | "after" | "inside" | null;
  onOpen: (channel: Channel, e: MouseEvent<HTMLElement>) => void;
  onMenu: (channel: Channel, at: { clientX: number; clientY: number }) => void;
  onDragStart: (e: DragEvent<HTMLElement>, channel: Channel, groupId: string) => void;
  onDragOver: (e: DragEvent<HTMLElement>, channel: Channel) => void;
  onDrop: (e: DragEvent<HTMLElement>, channel: Channel, groupId: string) => void;
  onDragEnd: (e: DragEvent<HTMLElement>) => void;
};

function since(ms: number, now: number): string {
  const s = Math.max(0, Math.floor((now - ms) / 1000));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const pad = (n: number) => String(n).padStart(2, "0");
  return h > 0 ? `${h}:${pad(m)}:${pad(s % 60)}` : `${m}:${pad(s % 60)}`;
}

function VoicePeople({ channel }: { channel: Channel }) {
  const { t } = useLingui();
  const people = useSyncExternalStore(channelListHooks.subscribe, () => channelListHooks.voicePeople(channel.serverId, channel.id));
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (people.length === 0) return;
    const id = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(id);
  }, [people.length]);
  if (people.length === 0) return null;
  const times = people.map((p) => (p.joinedAt == null ? NaN : new Date(p.joinedAt).getTime())).filter((n) => Number.isFinite(n));
  const earliest = times.length > 0 ? Math.min(...times) : null;
  const count = people.length;
  return (
    <div className="channel-voice-people">
      <div className="channel-voice-summary">
        <span>{t`${count} in voice`}</span>
        {earliest !== null && <span className="channel-voice-time">{since(earliest, now)}</span>}
      </div>
      {people.map((p) => (
        <div
          key={p.userId}
          className="channel-voice-person"
          draggable
          onDragStart={(e) => {
            e.dataTransfer.setData("application/json", JSON.stringify({ type: "VOICE_PARTICIPANT", userId: p.userId, userName: p.userName, sourceChannelId: channel.id }));
            e.dataTransfer.effectAllowed = "move";
          }}
        >
          {p.userName}
        </div>
      ))}
    </div>
  );
}

function ChannelButtonRow(p: ChannelButtonProps) {
  const { t } = useLingui();
  const { channel } = p;
  const voice = isVoiceType(channel.type);
  useEffect(() => {
    if (!voice) return;
    const id = setTimeout(() => void autoJoinAfterMove(channel), AUTO_JOIN_DELAY_MS);
    return () => clearTimeout(id);
  }, [voice, channel]);
  const unread = p.badge > 0;
  return (
    <div className="channel-row-wrap" data-drop={p.dropMark ?? undefined}>
      <div
        role="button"
        tabIndex={0}
        className={`channel-row${p.selected ? " channel-row-selected" : ""}${unread ? " channel-row-unread" : ""}`}
        data-channel-id={channel.id}
        aria-current={p.selected ? "page" : undefined}
        draggable={p.draggable}
        onClick={(e) => p.onOpen(channel, e)}
        onKeyDown={(e) => {
          if (e.key === "Enter" || e.key === " ") {
            e.preventDefault();
            p.onOpen(channel, e as unknown as MouseEvent<HTMLElement>);
          }
        }}
        onContextMenu={(e) => {
          e.preventDefault();
          p.onMenu(channel, e);
        }}
        onDragStart={(e) => p.onDragStart(e, channel, p.groupId)}
        onDragOver={(e) => p.onDragOver(e, channel)}
        onDrop={(e) => p.onDrop(e, channel, p.groupId)}
        onDragEnd={p.onDragEnd}
      >
        <span className="channel-row-icon" aria-hidden="true">
          <ChannelIcon type={channel.type} locked={p.locked} />
        </span>
        <span className="channel-row-name"><EmojiText text={channel.name} /></span>
        {channel.isNsfw && <span className="channel-row-tag">{t`NSFW`}</span>}
        {p.muted && (
          <span className="channel-row-muted" role="img" aria-label={t`Muted`}>
            <BellOffIcon />
          </span>
        )}
        {unread && <span className="count-badge channel-row-badge">{badgeText(p.badge)}</span>}
        {p.manageable && (
          <button
            type="button"
            className="channel-row-edit"
            aria-label={t`Edit Channel`}
            title={t`Edit Channel`}
            onClick={(e) => {
              e.stopPropagation();
              const r = e.currentTarget.getBoundingClientRect();
              p.onMenu(channel, { clientX: r.left, clientY: r.bottom });
            }}
          >
            <PencilIcon />
          </button>
        )}
      </div>
      {voice && <VoicePeople channel={channel} />}
    </div>
  );
}

export const ChannelButton = memo(ChannelButtonRow);
