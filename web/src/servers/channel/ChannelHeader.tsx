// The bar over a channel: its icon, name and topic, how long its voice room has been going,
// the mute menu, and the toggles of the panels the page around it offers.
import { useEffect, useState, useSyncExternalStore, type MouseEvent } from "react";
import { useLingui } from "@lingui/react/macro";
import { showErrorToast, showToast } from "../../ui/dialogs";
import { BellIcon, BellOffIcon, ChannelIcon, MembersIcon, PinIcon, SearchIcon, ThreadsIcon, type Icon } from "../../ui/icons";
import { MenuItem, openContextMenu } from "../../ui/overlays";
import { useIsMobile } from "../../ui/viewport";
import { navigateTo } from "../navigation";
import type { Channel } from "../types";
import { channelViewHooks, type MuteDuration } from "./channelHooks";
import { MUTE_CHOICES } from "./channelTexts";
import "./channelView.css";

export type HeaderPanel = "search" | "threads" | "pins" | "members";

export type ChannelHeaderProps = {
  serverId: string;
  channel: Pick<Channel, "id" | "name" | "type" | "topic"> | null;
  /** The channel's voice states, for a voice or video channel. */
  voiceStates?: ReadonlyArray<{ joinedAt?: string | number | null }>;
  /** The channel list's toggle, when the page has one. */
  channelListShown?: boolean;
  onToggleChannelList?: () => void;
  /** Panel toggles; each shows only when given. */
  onToggleSearch?: () => void;
  onToggleThreads?: () => void;
  onTogglePins?: () => void;
  onToggleMembers?: () => void;
  openPanel?: HeaderPanel | null;
};


export const isVoiceType = (type: string | null | undefined) => type === "voice" || type === "video";

const timeOf = (v: string | number | null | undefined): number => (typeof v === "number" ? v : typeof v === "string" ? Date.parse(v) : NaN);

/** The earliest join among the voice states, in ms; null when nobody is in. */
export function earliestJoin(states: ReadonlyArray<{ joinedAt?: string | number | null }> | undefined): number | null {
  let first: number | null = null;
  for (const s of states ?? []) {
    const at = timeOf(s.joinedAt);
    if (Number.isFinite(at) && (first === null || at < first)) first = at;
  }
  return first;
}

/** Hours:minutes:seconds, or minutes:seconds under an hour. */
export function elapsedText(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = String(total % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}

function useNow(active: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!active) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [active]);
  return now;
}

const noMute = () => () => {};

function MuteButton({ serverId, channelId }: { serverId: string; channelId: string }) {
  const { t, i18n } = useLingui();
  const hook = channelViewHooks.channelMute;
  const muted = useSyncExternalStore(hook?.subscribe ?? noMute, () => hook?.isMuted(serverId, channelId) ?? false);
  if (!hook) return null;
  const done = (ok: boolean, error: string | undefined, text: string) => (ok ? showToast(text) : showErrorToast(error || t`Failed to update mute`));
  const mute = async (d: MuteDuration) => {
    try {
      const r = await hook.mute(serverId, channelId, d);
      done(r.success, r.error, t`Channel muted`);
    } catch {
      showErrorToast(t`Failed to update mute`);
    }
  };
  const unmute = async () => {
    try {
      const r = await hook.unmute(serverId, channelId);
      done(r.success, r.error, t`Channel unmuted`);
    } catch {
      showErrorToast(t`Failed to update mute`);
    }
  };
  const open = (e: MouseEvent<HTMLButtonElement>) => {
    if (muted) return void unmute();
    const box = e.currentTarget.getBoundingClientRect();
    openContextMenu({ clientX: box.left, clientY: box.bottom + 4 }, () => (
      <div className="channel-mute-menu">
        <div className="channel-mute-heading">{t`Mute for...`}</div>
        {MUTE_CHOICES.map(([d, label]) => (
          <MenuItem key={d} onSelect={() => void mute(d)}>
            {i18n._(label)}
          </MenuItem>
        ))}
      </div>
    ));
  };
  return (
    <button type="button" className={`channel-header-button${muted ? " channel-header-button-on" : ""}`} aria-label={muted ? t`Unmute Channel` : t`Mute Channel`} aria-pressed={muted} onClick={open}>
      {muted ? <BellOffIcon /> : <BellIcon />}
    </button>
  );
}

export function ChannelHeader(props: ChannelHeaderProps) {
  const { t } = useLingui();
  const { serverId, channel, voiceStates } = props;
  const narrow = useIsMobile();
  const voice = isVoiceType(channel?.type);
  const first = voice ? earliestJoin(voiceStates) : null;
  const now = useNow(first !== null);
  const elapsed = first !== null ? elapsedText(now - first) : null;
  const toggle = (panel: HeaderPanel, label: string, Glyph: Icon, fn?: () => void) =>
    fn && (
      <button type="button" className={`channel-header-button${props.openPanel === panel ? " channel-header-button-on" : ""}`} aria-label={label} aria-pressed={props.openPanel === panel} title={label} onClick={fn}>
        <Glyph />
      </button>
    );
  return (
    <header className="channel-header" data-channel-id={channel?.id}>
      {narrow && (
        <button type="button" className="channel-header-back" onClick={() => navigateTo(`/servers/${encodeURIComponent(serverId)}`)}>
          {t`Back to channels`}
        </button>
      )}
      <span className="channel-header-icon" aria-hidden="true">
        <ChannelIcon type={channel?.type} />
      </span>
      <h1 className="channel-header-name">{channel?.name ? `#${channel.name}` : ""}</h1>
      {channel?.topic && <span className="channel-header-topic">{channel.topic}</span>}
      {elapsed && (
        <span className="channel-header-elapsed" role="timer" aria-label={t`Voice active for ${elapsed}`}>
          {elapsed}
        </span>
      )}
      <span className="channel-header-tools">
        {channel && <MuteButton serverId={serverId} channelId={channel.id} />}
        {props.onToggleChannelList && (
          <button type="button" className="channel-header-button" aria-pressed={!!props.channelListShown} onClick={props.onToggleChannelList}>
            {props.channelListShown ? t`Hide channels` : t`Show channels`}
          </button>
        )}
        {toggle("search", t`Search messages`, SearchIcon, props.onToggleSearch)}
        {toggle("threads", t`Threads`, ThreadsIcon, props.onToggleThreads)}
        {toggle("pins", t`Pinned Messages`, PinIcon, props.onTogglePins)}
        {toggle("members", t`Member List`, MembersIcon, props.onToggleMembers)}
      </span>
    </header>
  );
}
