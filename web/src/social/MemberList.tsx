// The open server's members, grouped and windowed: the first 100 rows, 50 more as the list
// nears its end, fresh rows after the tab comes back from a long absence.
import { useCallback, useEffect, useRef } from "react";
import { useParams } from "react-router";
import { Trans, useLingui } from "@lingui/react/macro";
import { VList, type VListHandle } from "virtua";
import { useServerStore } from "../servers";
import { closeMemberPanel, FIRST_WINDOW, openMemberPanel, requestWindow } from "./memberActions";
import { pictureUrl, UserAvatar } from "./UserAvatar";
import { usePresence, type Presence } from "./presenceState";
import { API_BACKEND } from "../core/api/backends";
import { EmojiText } from "../ui/emoji";
import { CrownIcon, ShieldIcon, SparkleIcon, StarIcon, type Icon } from "../ui/icons";
import { openProfileCard } from "./profileCardState";
import "./memberList.css";

export const GROW_BY = 50;
export const GROW_MARGIN = 20;
export const GROW_PAUSE_MS = 150;
export const AWAY_REFRESH_MS = 60_000;
// Rendered beyond the view in each direction (one figure for both).
const OVERSCAN_PX = 400;

type Item = Record<string, unknown>;
const str = (v: unknown) => (typeof v === "string" && v ? v : undefined);

function groupIcon(name: string): Icon | null {
  const n = name.toLowerCase();
  if (n === "owner") return CrownIcon;
  if (["admin", "administrator", "moderator", "mod"].includes(n)) return ShieldIcon;
  if (n === "staff") return StarIcon;
  if (n === "veteran") return SparkleIcon;
  return null;
}

function roleColour(item: Item): string | undefined {
  const roles = Array.isArray(item.roles) ? (item.roles as Item[]) : [];
  const top = roles
    .filter((r) => r && typeof r === "object" && str(r.color))
    .sort((a, b) => (Number(b.position) || 0) - (Number(a.position) || 0))[0];
  const colour = top ? str(top.color) : undefined;
  return colour && typeof CSS !== "undefined" && CSS.supports("color", colour) ? colour : undefined;
}

function GroupHeader({ item }: { item: Item }) {
  const name = str(item.name) ?? "";
  const Glyph = groupIcon(name);
  return (
    <div className="member-group" data-group-id={String(item.id)}>
      {Glyph ? (
        <span className="member-group-icon" aria-hidden="true">
          <Glyph />
        </span>
      ) : null}
      <span className="member-group-name">{name}</span>
      <span className="member-group-count">{String(item.count ?? 0)}</span>
    </div>
  );
}

function secondLine(item: Item, p: Presence | undefined): { icon: string | null; text: string } | null {
  const activity = str(p?.activityName) ?? str(item.activityName);
  if (activity) {
    const appId = str(p?.activityAppId) ?? str(item.activityAppId);
    const hash = str(p?.activityIconHash) ?? str(item.activityIconHash);
    const icon = appId && hash ? pictureUrl(`${API_BACKEND.replace(/\/$/, "")}/api/game-icon/${encodeURIComponent(appId)}/${encodeURIComponent(hash)}`) : null;
    const state = str(p?.activityState);
    return { icon, text: state ? `${activity} · ${state}` : activity };
  }
  const emoji = str(p?.statusEmoji) ?? str(item.statusEmoji);
  const text = str(p?.statusText) ?? str(item.statusText) ?? str(item.customStatus);
  if (emoji || text) return { icon: null, text: [emoji, text].filter(Boolean).join(" ") };
  return null;
}

function openCardAt(e: React.MouseEvent<HTMLElement> | React.KeyboardEvent<HTMLElement>, item: Item, serverId: string) {
  const r = e.currentTarget.getBoundingClientRect();
  // A row's name is its nickname when it has one; the card's display name comes from the profile then.
  const { name, ...rest } = item;
  const user = str(item.nickname) ? rest : { ...rest, name };
  openProfileCard({ user: { ...user, id: String(item.id) }, serverId, anchor: { left: r.left, top: r.top, width: r.width, height: r.height } });
}

function MemberRow({ item, serverId }: { item: Item; serverId: string }) {
  const id = String(item.id);
  const p = usePresence(id);
  const online = p ? p.isOnline === true && p.statusType !== "invisible" : item.isOnline === true;
  const line = secondLine(item, p);
  const tag = item.primaryTag && typeof item.primaryTag === "object" ? str((item.primaryTag as Item).tag) ?? str((item.primaryTag as Item).name) : str(item.primaryTag);
  return (
    <div
      className={`member-row${online ? "" : " member-row-offline"}`}
      data-member-id={id}
      data-online={online ? "true" : "false"}
      role="button"
      tabIndex={0}
      onClick={(e) => openCardAt(e, item, serverId)}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          openCardAt(e, item, serverId);
        }
      }}
    >
      <UserAvatar user={item as never} size="sm" showStatus />
      <div className="member-row-text">
        <div className="member-row-name">
          <span style={{ color: roleColour(item) }}>
            <EmojiText text={str(item.nickname) ?? str(item.name) ?? ""} />
          </span>
          {item.isOwner ? (
            <span className="member-row-crown" role="img" aria-label="owner">
              <CrownIcon />
            </span>
          ) : null}
          {tag ? <span className="member-row-tag">{tag}</span> : null}
          {item.isBot ? <span className="member-row-bot">BOT</span> : null}
        </div>
        {line ? (
          <div className="member-row-line">
            {line.icon ? <img src={line.icon} alt="" width={14} height={14} /> : null}
            <span>
              <EmojiText text={line.text} />
            </span>
          </div>
        ) : null}
      </div>
    </div>
  );
}

export function MemberList({ serverId }: { serverId: string }) {
  const { t } = useLingui();
  const items = useServerStore((s) => s.memberListItems);
  const total = useServerStore((s) => s.memberListTotalItems);
  const end = useServerStore((s) => s.memberListRange.end);
  const loading = useServerStore((s) => s.isLoadingMemberList);
  const failed = useServerStore((s) => s.memberListFailed);
  const onlineCount = useServerStore((s) => s.onlineCount);
  const totalMembers = useServerStore((s) => s.totalMembers);
  const list = useRef<VListHandle>(null);
  const growTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const state = useRef({ end, total });
  state.current = { end, total };

  useEffect(() => {
    openMemberPanel(serverId);
    return () => {
      if (growTimer.current) clearTimeout(growTimer.current);
      closeMemberPanel(serverId);
    };
  }, [serverId]);

  const maybeGrow = useCallback(() => {
    const handle = list.current;
    if (!handle) return;
    const { end: at, total: all } = state.current;
    if (at <= 0 || at >= all || handle.findItemIndex(handle.scrollOffset + handle.viewportSize) < at - GROW_MARGIN) return;
    // A newer growth request within the pause replaces the older one.
    if (growTimer.current) clearTimeout(growTimer.current);
    growTimer.current = setTimeout(() => {
      growTimer.current = null;
      requestWindow(serverId, state.current.end + GROW_BY);
    }, GROW_PAUSE_MS);
  }, [serverId]);

  useEffect(() => {
    maybeGrow();
  }, [items, maybeGrow]);

  // Back after a long time away: the window's rows may be stale.
  useEffect(() => {
    let awayAt: number | null = document.visibilityState === "hidden" ? Date.now() : null;
    const away = () => {
      awayAt ??= Date.now();
    };
    const back = () => {
      if (document.visibilityState === "hidden") return;
      if (awayAt !== null && Date.now() - awayAt >= AWAY_REFRESH_MS && state.current.end > 0) requestWindow(serverId, state.current.end);
      awayAt = null;
    };
    const onVisibility = () => (document.visibilityState === "hidden" ? away() : back());
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("blur", away);
    window.addEventListener("focus", back);
    return () => {
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("blur", away);
      window.removeEventListener("focus", back);
    };
  }, [serverId]);

  let body;
  if (items.length === 0 && failed)
    body = (
      <div className="member-list-failed" role="alert">
        <p>
          <Trans>The member list didn’t load.</Trans>
        </p>
        <button type="button" onClick={() => requestWindow(serverId, FIRST_WINDOW)}>
          <Trans>Try again</Trans>
        </button>
      </div>
    );
  else if (items.length === 0 && loading) body = <div className="member-list-spinner" role="status" aria-label={t`Loading`} />;
  else
    body = (
      <VList ref={list} className="member-list-rows" bufferSize={OVERSCAN_PX} onScroll={maybeGrow} data={items}>
        {(item) => {
          return item.type === "group" ? <GroupHeader key={`g:${String(item.id)}`} item={item} /> : <MemberRow key={`m:${String(item.id)}`} item={item} serverId={serverId} />;
        }}
      </VList>
    );

  return (
    <aside className="member-list" data-member-list={serverId} aria-label={t`Members`}>
      <header className="member-list-header">
        <span className="member-list-title">
          <Trans>Members</Trans>
        </span>
        <span className="member-list-count">{onlineCount > 0 ? <Trans>{onlineCount} online</Trans> : <Trans>{totalMembers} members</Trans>}</span>
      </header>
      {body}
    </aside>
  );
}

/** The panel of the server in the address, beside the channel pane. */
export function ServerMemberPanel() {
  const { serverId = "" } = useParams();
  return serverId ? <MemberList serverId={serverId} /> : null;
}
