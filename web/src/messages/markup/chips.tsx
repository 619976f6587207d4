// The chips of message text: mentions, channels, roles, slash commands, times, custom
// emoji, and the spoiler cover.
import { useEffect, useState, type MouseEvent, type ReactNode } from "react";
import { useLingui } from "@lingui/react/macro";
import { channelByIdOrName, navigateTo, navigateToServerChannel } from "../../servers";
import { knownUserName } from "./userNames";
import type { RenderContext } from "./context";
import type { TimestampFormat } from "./rules";
import { formatTimestamp, fullDateTime, refreshInterval, subscribeTicker, timestampDate } from "./timestamps";
import { requestUser, useLookedUpUser } from "./userLookup";
import { useEmojiRequest, useResolvedEmoji } from "../emoji/emojiResolver";

const SPECIAL = /* @__PURE__ */ new Set(["everyone", "here"]);

export function UserMentionChip({ id, ctx }: { id: string; ctx: RenderContext }) {
  const { t } = useLingui();
  const known = SPECIAL.has(id) ? id : knownUserName(id, ctx.mentions);
  const looked = useLookedUpUser(id);
  useEffect(() => {
    if (known === null) requestUser(id);
  }, [id, known]);
  let name: string | null = known;
  let label: string;
  if (name !== null) label = `@${name}`;
  else if (looked === undefined) label = "…";
  else {
    name = looked?.username || looked?.name || null;
    label = name ? `@${name}` : t`Unknown user`;
  }
  const click = name && ctx.onUserMention ? (e: MouseEvent) => ctx.onUserMention!(name!, e) : undefined;
  return (
    <span className={`markup-chip markup-mention${name ? "" : " markup-chip--inert"}`} role={click ? "button" : undefined} onClick={click} data-user-id={id}>
      {label}
    </span>
  );
}

export function PlainMentionChip({ name, ctx }: { name: string; ctx: RenderContext }) {
  const special = SPECIAL.has(name);
  const click = ctx.onUserMention ? (e: MouseEvent) => ctx.onUserMention!(name, e) : undefined;
  return (
    <span className={`markup-chip markup-mention${special ? " markup-mention--everyone" : ""}`} role={click ? "button" : undefined} onClick={click}>
      @{name}
    </span>
  );
}

export function ProfileLinkChip({ username, href }: { username: string; href: string }) {
  return (
    <a
      className="markup-chip markup-mention"
      href={href}
      onClick={(e) => {
        e.preventDefault();
        navigateTo(`/profile/${encodeURIComponent(username)}`);
      }}
    >
      @{username}
    </a>
  );
}

export function RoleMentionChip({ id, ctx }: { id: string; ctx: RenderContext }) {
  const role = ctx.roleResolver(id);
  const colour = role?.color && /^#[0-9a-f]{3,8}$/i.test(role.color) ? role.color : undefined;
  return (
    <span className="markup-chip markup-role" style={colour ? { color: colour } : undefined}>
      @{role?.name || id}
    </span>
  );
}

function ChannelIcon({ type }: { type?: string }) {
  if (type === "voice" || type === "stage")
    return (
      <svg className="markup-channel-icon" viewBox="0 0 24 24" width="14" height="14" aria-hidden="true">
        <path fill="currentColor" d="M11 5 6 9H3v6h3l5 4V5Zm4.5 3.5a5 5 0 0 1 0 7l-1.4-1.4a3 3 0 0 0 0-4.2l1.4-1.4Z" />
      </svg>
    );
  if (type === "forum")
    return (
      <svg className="markup-channel-icon" viewBox="0 0 24 24" width="14" height="14" aria-hidden="true">
        <path fill="currentColor" d="M4 4h16v12H8l-4 4V4Z" />
      </svg>
    );
  return <span className="markup-channel-hash">#</span>;
}

function openChannel(ctx: RenderContext, idOrName: string, serverId?: string, channelId?: string): void {
  if (ctx.onChannelMention) ctx.onChannelMention(idOrName);
  else if (serverId && channelId) navigateToServerChannel(serverId, channelId);
}

export function ChannelChip({ id, ctx }: { id: string; ctx: RenderContext }) {
  const c = ctx.channelResolver(id);
  return (
    <span
      className="markup-chip markup-channel"
      role="button"
      title={c?.serverName && c.name ? `${c.serverName} > #${c.name}` : undefined}
      onClick={() => openChannel(ctx, id, c?.serverId, id)}
    >
      <ChannelIcon type={c?.type} />
      {c?.name || id}
    </span>
  );
}

export function BareChannelChip({ name, ctx }: { name: string; ctx: RenderContext }) {
  const c = channelByIdOrName(name);
  return (
    <span
      className="markup-chip markup-channel"
      role="button"
      title={c?.serverName ? `${c.serverName} > #${c.name}` : undefined}
      onClick={() => openChannel(ctx, name, c?.serverId, c?.id)}
    >
      <ChannelIcon type={c?.type} />
      {c?.name || name}
    </span>
  );
}

export function ChannelLinkChip({ serverId, channelId, ctx }: { serverId: string; channelId: string; ctx: RenderContext }) {
  const c = ctx.channelResolver(channelId);
  return (
    <span
      className="markup-chip markup-channel"
      role="button"
      title={c ? `${c.serverName ?? ""} > #${c.name}` : undefined}
      onClick={() => navigateToServerChannel(serverId, channelId)}
    >
      <ChannelIcon type={c?.type} />
      {c?.name || channelId}
    </span>
  );
}

export function SlashCommandChip({ name }: { name: string }) {
  return <span className="markup-chip markup-command">/{name}</span>;
}

/** Relative chips redraw from the shared ticker: every 5 s near now, every minute within a week. */
function useRelativeNow(time: number | null, live: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!live || time === null || refreshInterval(time, Date.now()) === null) return;
    let last = Date.now();
    const stop = subscribeTicker((n) => {
      const every = refreshInterval(time, n);
      if (every === null) {
        setNow(n);
        stop();
      } else if (n - last >= every - 50) {
        last = n;
        setNow(n);
      }
    });
    return stop;
  }, [time, live]);
  return now;
}

export function TimestampChip({ seconds, format }: { seconds: number; format: TimestampFormat }) {
  const date = timestampDate(seconds);
  const now = useRelativeNow(date ? date.getTime() : null, format === "R");
  return (
    <time className="markup-chip markup-time" dateTime={date ? date.toISOString() : undefined} title={fullDateTime(seconds)}>
      {formatTimestamp(seconds, format, now)}
    </time>
  );
}

const missingEmoji = (name: string) => <span className="markup-emoji-missing">:{name}:</span>;

// Only chips of ids not known yet ask for them, so the known ones run no effect.
function WaitingEmoji({ id, name }: { id: string; name: string }) {
  useEmojiRequest(id);
  return missingEmoji(name);
}

export function CustomEmoji({ id, name, animated, size = 20 }: { id: string; name: string; animated: boolean; size?: number }) {
  const known = useResolvedEmoji(id);
  const [failedUrl, setFailedUrl] = useState<string | null>(null);
  if (known === undefined) return <WaitingEmoji id={id} name={name} />;
  // Unknown to the platform, or its image did not load: the name stands in, muted.
  if (known === null || !known.url || failedUrl === known.url) return missingEmoji(name);
  // A renamed emoji shows its new name.
  const label = `:${known.name || name}:`;
  return (
    <img
      className="markup-custom-emoji"
      src={known.url}
      alt={label}
      title={label}
      width={size}
      height={size}
      style={size === 20 ? undefined : { width: size, height: size }}
      draggable={false}
      data-emoji-id={id}
      data-animated={animated || known.animated ? "true" : undefined}
      onError={() => setFailedUrl(known.url)}
    />
  );
}

export function Spoiler({ children }: { children: ReactNode }) {
  const { t } = useLingui();
  const [open, setOpen] = useState(false);
  return (
    <span
      className={`markup-spoiler${open ? " markup-spoiler--open" : ""}`}
      role="button"
      tabIndex={0}
      aria-expanded={open}
      title={open ? t`Click to hide` : t`Click to reveal spoiler`}
      onClick={(e) => {
        e.stopPropagation();
        setOpen((o) => !o);
      }}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          setOpen((o) => !o);
        }
      }}
    >
      <span className="markup-spoiler-inner" aria-hidden={!open}>
        {children}
      </span>
    </span>
  );
}
