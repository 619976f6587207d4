// The one open profile card: drawn from the store's request, placed beside what opened it
// (a bottom sheet on narrow screens), closed by a press outside or Escape.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { useAuthState } from "../../core/session/authState";
import { useDeveloperMode } from "../../core/developerMode";
import { useIsPlatformBanned } from "../../core/session/platformBan";
import { apiErrorMessage } from "../../core/api/apiError";
import { createLogger } from "../../core/logger";
import { useIsMobile } from "../../ui/viewport";
import { openConfirmDialog, openPromptDialog, showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { ExternalLink, MenuItem, openContextMenu, openModal } from "../../ui/overlays";
import { EmojiText } from "../../ui/emoji";
import { BirthdayIcon, CheckIcon, CloseIcon, MoreIcon } from "../../ui/icons";
import { isReorderableRole, PermissionStore, RoleStore, usePermissionState, useRoleStore, type Role } from "../../servers";
import { saveDraft } from "../../messages";
import { closeProfileCard, useProfileCardRequest, type CardUser, type ProfileCardRequest } from "../profileCardState";
import { fetchUserProfile, invalidateProfile, type UserProfile } from "../userProfileCache";
import { saveUserNote, useUserNote } from "../userNoteState";
import { resolveStatus, usePresence } from "../presenceState";
import { STATUS_LABELS } from "../statusLabels";
import { pictureUrl, UserAvatar } from "../UserAvatar";
import { bannerFill } from "../profileLook";
import { useActiveDmUserId } from "../activeDm";
import {
  acceptFriendRequest,
  blockUser,
  cancelFriendRequest,
  getMutualFriends,
  getMutualServers,
  rejectFriendRequest,
  removeFriend,
  sendFriendRequest,
  unblockUser,
  useFriendStore,
} from "../friendState";
import { placeProfileCard, CARD_WIDTH } from "./cardPlacement";
import { cardMenuEntries, NO_RIGHTS, type CardMenuEntry } from "./cardMenu";
import { birthdayOf, elapsedOf, lastSeenOf, mergeCardUser, str } from "./cardData";
import {
  banFromServer,
  fetchMemberTimeout,
  kickFromServer,
  MAX_AVATAR_BYTES,
  MAX_NICKNAME,
  removeMemberTimeout,
  removeServerAvatar,
  setFriendNickname,
  setMemberNickname,
  uploadServerAvatar,
} from "./profileRequests";
import { TimeoutDialog, type TimeoutDialogProps } from "./TimeoutDialog";
import "./profileCard.css";

const log = createLogger("ProfileCard");
export const MAX_NOTE = 256;
export const MAX_CARD_MESSAGE = 2000;
// Presses here belong to layers above the card: they never close it.
const ABOVE_CARD = ".context-menu, .modal-backdrop, [data-sonner-toaster], [data-sonner-toast]";

export function ProfileCardHost() {
  const request = useProfileCardRequest();
  if (!request) return null;
  return <ProfileCard key={`${request.user.id}:${request.serverId ?? ""}`} request={request} />;
}

const idsOf = (roles: unknown): string[] => (Array.isArray(roles) ? roles.map((r) => (r && typeof r === "object" ? String((r as Role).id) : String(r))) : []);

function copyId(id: string, done: string) {
  void navigator.clipboard?.writeText(id).then(() => showSuccessToast(done), () => {});
}

function ProfileCard({ request }: { request: ProfileCardRequest }) {
  const { t, i18n } = useLingui();
  const navigate = useNavigate();
  const mobile = useIsMobile();
  const developer = useDeveloperMode();
  const me = useAuthState((s) => s.user?.id ?? null);
  const { serverId } = request;
  const id = request.user.id;
  const self = !!me && me === id;
  const card = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const [profile, setProfile] = useState<UserProfile | null>(null);
  const [timeoutUntil, setTimeoutUntil] = useState<string | null>(null);
  const [mutual, setMutual] = useState<{ friends: Record<string, unknown>[]; servers: Record<string, unknown>[] } | null>(null);
  const [openList, setOpenList] = useState<"friends" | "servers" | null>(null);
  const [editingNick, setEditingNick] = useState(false);
  // What this card changed since it opened wins over both the caller and the profile.
  const [local, setLocal] = useState<Record<string, unknown>>({});
  const user: CardUser = { ...mergeCardUser(request.user, profile), ...local };
  const presence = usePresence(id);
  const status = resolveStatus(presence, user);
  const banned = useIsPlatformBanned(id);
  const note = useUserNote(id);
  const activeDm = useActiveDmUserId();
  const relation = {
    friend: useFriendStore((s) => s.friends.some((f) => f.otherUserId === id)),
    incoming: useFriendStore((s) => s.pendingRequests.some((r) => r.senderId === id)),
    sent: useFriendStore((s) => s.sentRequests.some((r) => r.receiverId === id)),
    blocked: useFriendStore((s) => s.blockedUsers.some((b) => (b.userId ?? b.id) === id)),
  };
  usePermissionState((s) => s._permCacheVersion);
  const serverRoles = useRoleStore((s) => (serverId ? s.rolesByServerId[serverId] : undefined));
  const roleIds = idsOf(user.roles);
  const rights = serverId ? PermissionStore.getModerationRights(serverId, id, roleIds) : NO_RIGHTS;
  const seed = usePermissionState((s) => (serverId ? s.permissionSeeds[serverId] : undefined));
  const displayName = str(user.name) ?? str(user.username) ?? id;
  const nickname = serverId ? str(user.nickname) : undefined;
  const userName = nickname ?? displayName;

  const refreshProfile = useCallback(() => {
    fetchUserProfile(id, serverId).then(setProfile, (e: unknown) => log.warn("Profile lookup failed:", e));
  }, [id, serverId]);
  useEffect(refreshProfile, [refreshProfile]);
  useEffect(() => {
    if (self) return;
    let live = true;
    void Promise.all([getMutualFriends(id), getMutualServers(id)]).then(([f, s]) => live && setMutual({ friends: f.items, servers: s.items }));
    return () => {
      live = false;
    };
  }, [id, self]);
  useEffect(() => {
    if (!serverId || !rights.timeout) return;
    let live = true;
    fetchMemberTimeout(serverId, id).then((u) => live && setTimeoutUntil(u), () => {});
    return () => {
      live = false;
    };
  }, [serverId, id, rights.timeout]);

  // Placed again whenever the card or the window changes size.
  useLayoutEffect(() => {
    const el = card.current;
    if (!el || mobile) return;
    const update = () => {
      const viewport = { width: window.innerWidth, height: window.innerHeight };
      setPlace(placeProfileCard({ anchor: request.anchor, pointer: request.pointer, card: { width: CARD_WIDTH, height: el.offsetHeight }, viewport }));
    };
    update();
    const seen = new ResizeObserver(update);
    seen.observe(el);
    window.addEventListener("resize", update);
    return () => {
      seen.disconnect();
      window.removeEventListener("resize", update);
    };
  }, [mobile, request.anchor, request.pointer]);

  useEffect(() => {
    const press = (e: Event) => {
      const target = e.target as Element | null;
      if (!target || card.current?.contains(target) || target.closest?.(ABOVE_CARD)) return;
      closeProfileCard();
    };
    // Ahead of the page's own Escape shortcuts; an open menu or dialog, and the card's fields,
    // take their Escape themselves.
    const key = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented) return;
      if (document.querySelector(".context-menu, .modal-backdrop")) return;
      const target = e.target as Element | null;
      if (target && card.current?.contains(target) && target.matches("input, textarea")) return;
      closeProfileCard();
    };
    document.addEventListener("mousedown", press, true);
    document.addEventListener("touchstart", press, true);
    window.addEventListener("keydown", key, true);
    return () => {
      document.removeEventListener("mousedown", press, true);
      document.removeEventListener("touchstart", press, true);
      window.removeEventListener("keydown", key, true);
    };
  }, []);

  const avatarInput = useRef<HTMLInputElement>(null);
  const patchProfile = (fields: Record<string, unknown>) => setLocal((l) => ({ ...l, ...fields }));

  const removeNickname = async () => {
    if (!serverId) return;
    try {
      await setMemberNickname(serverId, id, "");
      patchProfile({ nickname: undefined });
      showSuccessToast(t`Nickname cleared`);
    } catch (e) {
      showErrorToast(apiErrorMessage(e, t`Failed to clear nickname`));
    }
  };

  const pickedAvatar = async (file: File | undefined) => {
    if (!file || !serverId) return;
    if (file.size > MAX_AVATAR_BYTES) return showErrorToast(t`Avatar must be under 5MB`);
    try {
      const url = await uploadServerAvatar(serverId, id, file);
      patchProfile({ serverAvatar: url });
      showSuccessToast(t`Server avatar updated`);
    } catch {
      showErrorToast(t`Failed to upload server avatar`);
    }
  };

  const run: Record<CardMenuEntry, () => void | Promise<void>> = {
    addNote: () => card.current?.querySelector<HTMLTextAreaElement>(".card-note textarea")?.focus(),
    editNote: () => card.current?.querySelector<HTMLTextAreaElement>(".card-note textarea")?.focus(),
    changeMyNickname: () => setEditingNick(true),
    changeNickname: () => setEditingNick(true),
    removeNickname,
    friendNickname: async () => {
      const value = await openPromptDialog({
        title: t`Nickname`,
        label: t`What you call them`,
        hint: t`Leave it empty to go back to their username. Only you see this.`,
        maxLength: MAX_NICKNAME,
        allowEmpty: true,
      });
      if (value === undefined) return;
      try {
        await setFriendNickname(id, value);
        showSuccessToast(value.trim() ? t`Friend nickname updated` : t`Friend nickname cleared`);
      } catch {
        showErrorToast(t`Failed to update nickname`);
      }
    },
    setServerAvatar: () => avatarInput.current?.click(),
    changeServerAvatar: () => avatarInput.current?.click(),
    removeServerAvatar: async () => {
      if (!serverId) return;
      try {
        await removeServerAvatar(serverId, id);
        patchProfile({ serverAvatar: undefined });
        showSuccessToast(t`Server avatar cleared`);
      } catch {
        showErrorToast(t`Failed to clear avatar`);
      }
    },
    viewProfile: () => {
      closeProfileCard();
      if (request.onViewProfile) request.onViewProfile(user);
      else navigate(`/profile/${encodeURIComponent(str(user.username) ?? id)}`);
    },
    copyId: () => copyId(id, t`User ID copied`),
    removeFriend: async () => {
      const yes = await openConfirmDialog({ title: t`Remove Friend`, body: t`Are you sure you want to remove ${userName} from your friends?`, confirmLabel: t`Remove`, destructive: true });
      if (!yes) return;
      const r = await removeFriend(id);
      if (r.success) showSuccessToast(t`${userName} removed from friends`);
      else showErrorToast(t`Failed to remove friend`);
    },
    block: async () => {
      const yes = await openConfirmDialog({
        title: t`Block User`,
        body: t`Are you sure you want to block ${userName}? They won't be able to message you or see your online status.`,
        confirmLabel: t`Block`,
        destructive: true,
      });
      if (!yes) return;
      const r = await blockUser(id);
      if (r.success) showSuccessToast(t`${userName} blocked`);
      else showErrorToast(t`Failed to block user`);
    },
    unblock: async () => {
      const r = await unblockUser(id);
      if (!r.success) showErrorToast(r.error);
    },
    timeout: () => {
      if (!serverId) return;
      openModal<TimeoutDialogProps>(TimeoutDialog, { serverId, userId: id, memberName: userName, onTimedOut: setTimeoutUntil });
    },
    removeTimeout: async () => {
      if (!serverId) return;
      try {
        await removeMemberTimeout(serverId, id);
        setTimeoutUntil(null);
        showSuccessToast(t`${userName}'s timeout was removed`);
      } catch {
        showErrorToast(t`Couldn't remove the timeout. Try again.`);
      }
    },
    kick: async () => {
      if (!serverId) return;
      const yes = await openConfirmDialog({ title: t`Remove Member`, body: t`Are you sure you want to kick ${userName} from the server?`, confirmLabel: t`Remove`, destructive: true });
      if (!yes) return;
      try {
        await kickFromServer(serverId, id);
        showSuccessToast(t`${userName} has been kicked from the server`);
        closeProfileCard();
      } catch (e) {
        showErrorToast(apiErrorMessage(e, t`Failed to kick user`));
      }
    },
    ban: async () => {
      if (!serverId) return;
      const yes = await openConfirmDialog({
        title: t`Ban Member`,
        body: t`Are you sure you want to ban ${userName} from the server? This will permanently prevent them from rejoining.`,
        confirmLabel: t`Ban`,
        destructive: true,
      });
      if (!yes) return;
      try {
        await banFromServer(serverId, id);
        showSuccessToast(t`${userName} has been banned from the server`);
        closeProfileCard();
      } catch {
        showErrorToast(t`Failed to ban user`);
      }
    },
    report: () => {
      closeProfileCard();
      request.onReport?.(user);
    },
  };

  const labels: Record<CardMenuEntry, string> = {
    addNote: t`Add note`,
    editNote: t`Edit note`,
    changeMyNickname: t`Change my nickname`,
    changeNickname: t`Change nickname`,
    removeNickname: t`Remove nickname`,
    friendNickname: t`Edit friend nickname`,
    setServerAvatar: t`Set a server avatar`,
    changeServerAvatar: t`Change server avatar`,
    removeServerAvatar: t`Remove server avatar`,
    viewProfile: t`View full profile`,
    copyId: t`Copy User ID`,
    removeFriend: t`Remove friend`,
    block: t`Block`,
    unblock: t`Unblock`,
    timeout: t`Time out`,
    removeTimeout: t`Remove timeout`,
    kick: t`Kick from server`,
    ban: t`Ban from server`,
    report: t`Report`,
  };

  const openMenu = (e: React.MouseEvent<HTMLElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    const timedOut = !!timeoutUntil && Date.parse(timeoutUntil) > Date.now();
    const { main, danger } = cardMenuEntries({
      self,
      inServer: !!serverId,
      friend: relation.friend,
      blocked: relation.blocked,
      hasNote: !!note,
      hasNickname: !!nickname,
      hasServerAvatar: !!str(user.serverAvatar),
      timedOut,
      rights,
      canReport: !!request.onReport,
    });
    const item = (entry: CardMenuEntry, isDanger: boolean) => (
      <MenuItem key={entry} danger={isDanger} onSelect={() => void run[entry]()}>
        {labels[entry]}
      </MenuItem>
    );
    openContextMenu({ clientX: box.left, clientY: box.bottom + 4 }, () => (
      <div className="card-menu" aria-label={t`More options`}>
        {main.map((entry) => item(entry, false))}
        {danger.length > 0 && <div className="menu-separator" role="separator" />}
        {danger.map((entry) => item(entry, true))}
      </div>
    ));
  };

  const toggleRole = async (role: Role) => {
    if (!serverId) return;
    try {
      // The member's roles as the server holds them now, not as the card was opened.
      invalidateProfile(id, serverId);
      const fresh = await fetchUserProfile(id, serverId);
      const assignable = new Set((serverRoles ?? []).filter(isReorderableRole).map((r) => r.id));
      const current = idsOf(fresh.roles).filter((r) => assignable.has(r));
      const next = current.includes(role.id) ? current.filter((r) => r !== role.id) : [...current, role.id];
      if (!(await RoleStore.setMemberRoles(serverId, id, next))) throw new Error("refused");
      invalidateProfile(id, serverId);
      const byId = new Map((serverRoles ?? []).map((r) => [r.id, r]));
      patchProfile({ roles: next.map((r) => byId.get(r)).filter(Boolean) });
    } catch {
      showErrorToast(t`Couldn't update their roles. Try again.`);
    }
  };

  const openRoles = async (e: React.MouseEvent<HTMLElement>) => {
    if (!serverId) return;
    const box = e.currentTarget.getBoundingClientRect();
    const roles = (serverRoles ?? (await RoleStore.fetchRoles(serverId))).filter(isReorderableRole);
    openContextMenu({ clientX: box.left, clientY: box.bottom + 4 }, () =>
      roles.length === 0 ? (
        <div className="menu-empty">{t`This server has no roles to give.`}</div>
      ) : (
        roles.map((r) => (
          <MenuItem key={r.id} onSelect={() => void toggleRole(r)}>
            <span role="menuitemcheckbox" aria-checked={roleIds.includes(r.id)} className="card-role-pick">
              <span className="card-role-dot" style={{ background: r.color || "var(--text-faint)" }} />
              {r.name}
              {roleIds.includes(r.id) ? (
                <>
                  {" "}
                  <CheckIcon />
                </>
              ) : null}
            </span>
          </MenuItem>
        ))
      ),
    );
  };

  // Another user's picture and colours: the picture only as an image source, colours only
  // when they are plain colours.
  const banner = pictureUrl(user.bannerUrl);
  const bannerStyle = banner ? undefined : bannerFill(id, user.primaryColor, user.secondaryColor);
  const customStatus = [str(presence?.statusEmoji) ?? str(user.statusEmoji), str(presence?.statusText) ?? str(user.statusText) ?? str(user.customStatus)].filter(Boolean).join(" ");
  const topRole = (user.roles as Role[] | undefined)?.slice().sort((a, b) => (b.position ?? 0) - (a.position ?? 0)).find((r) => r.color);
  const isOwner = user.isOwner === true || (!!seed && seed.ownerId === id);
  const isAdmin = !isOwner && !!seed && seed.additionalAdmins.includes(id);
  const date = (raw: unknown, opts: Intl.DateTimeFormatOptions) => {
    const at = typeof raw === "string" || typeof raw === "number" ? new Date(raw) : null;
    return at && !Number.isNaN(at.getTime()) ? new Intl.DateTimeFormat(i18n.locale, opts).format(at) : null;
  };

  const statusLine = (): string => {
    if (status !== "offline") return i18n._(STATUS_LABELS[status]);
    const seen = lastSeenOf(presence?.lastSeen ?? user.lastSeen);
    switch (seen.kind) {
      case "now":
        return t`Last seen just now`;
      case "minutes": {
        const diffMinutes = seen.n;
        return t`Last seen ${diffMinutes}m ago`;
      }
      case "hours": {
        const diffHours = seen.n;
        return t`Last seen ${diffHours}h ago`;
      }
      case "days": {
        const diffDays = seen.n;
        return t`Last seen ${diffDays}d ago`;
      }
      case "date": {
        const day = new Intl.DateTimeFormat(i18n.locale, { dateStyle: "medium" }).format(seen.at);
        return t`Last seen ${day}`;
      }
      default:
        return i18n._(STATUS_LABELS.offline);
    }
  };

  const activity = (() => {
    const src = (presence?.activityName !== undefined ? presence : user) as Record<string, unknown>;
    const name = str(src.activityName);
    if (!name) return null;
    const type = str(src.activityType);
    const label = type === "streaming" ? t`Streaming` : type === "listening" ? t`Listening to` : type === "watching" ? t`Watching` : t`Playing`;
    const e = elapsedOf(src.activityStartedAt);
    const { h, m } = e ?? { h: 0, m: 0 };
    const since = !e ? null : h === 0 && m === 0 ? t`Just started` : h === 0 ? t`${m}m` : t`${h}h ${m}m`;
    return { label, name, details: str(src.activityDetails), state: str(src.activityState), since };
  })();

  const since = date(user.registered, { month: "long", year: "numeric" });
  const hereSince = serverId ? date(user.joinedAt, { month: "long", year: "numeric" }) : null;
  const birthday = birthdayOf(user.birthday);
  const links = Array.isArray(user.socialLinks) ? (user.socialLinks as { platform?: string; url?: string; displayName?: string }[]).filter((l) => str(l?.url)) : [];
  const recent = Array.isArray(user.recentActivities) ? (user.recentActivities as Record<string, unknown>[]).slice(0, 4) : [];
  const showFriendButton = !self && !relation.friend && !relation.incoming && !relation.blocked && user.isBot !== true;

  const frame = (body: ReactNode) =>
    mobile ? (
      <div className="profile-sheet-layer">
        <div className="profile-sheet-backdrop" onClick={closeProfileCard} />
        <div ref={card} className="profile-card profile-card-sheet" role="dialog" aria-label={userName} data-profile-card={id}>
          {body}
        </div>
      </div>
    ) : (
      <div
        ref={card}
        className="profile-card"
        role="dialog"
        aria-label={userName}
        data-profile-card={id}
        style={{ left: place?.left ?? 0, top: place?.top ?? 0, visibility: place ? "visible" : "hidden" }}
      >
        {body}
      </div>
    );

  return frame(
    <>
      <div className="card-banner" style={bannerStyle}>
        {banner && <img className="card-banner-picture" src={banner} alt="" />}
        {customStatus && (
          <div className="card-custom-status">
            <EmojiText text={customStatus} />
          </div>
        )}
        <div className="card-header-buttons">
          {showFriendButton &&
            (relation.sent ? (
              <button type="button" className="card-icon-button" onClick={() => void cancelFriendRequest(id)}>{t`Cancel friend request`}</button>
            ) : (
              <button type="button" className="card-icon-button" onClick={() => void sendFriendRequest(id, "", { name: displayName, username: str(user.username) ?? "", avatarUrl: str(user.avatarUrl) ?? "" })}>
                {t`Add Friend`}
              </button>
            ))}
          <button type="button" className="card-icon-button" aria-label={t`More options`} data-tip={t`More options`} onClick={openMenu}>
            <MoreIcon />
          </button>
          {mobile && (
            <button type="button" className="card-icon-button" aria-label={t`Close`} onClick={closeProfileCard}>
              <CloseIcon />
            </button>
          )}
        </div>
      </div>
      <div className="card-avatar">
        <UserAvatar user={{ ...user, avatarUrl: str(user.serverAvatar) ?? str(user.avatarUrl) } as never} size="xl" showStatus />
        {str(user.avatarDecorationUrl) && <img className="card-avatar-decoration" src={str(user.avatarDecorationUrl)} alt="" />}
      </div>
      <div className="card-body">
        {editingNick && serverId ? (
          <NicknameField
            initial={nickname ?? ""}
            placeholder={displayName}
            onDone={() => setEditingNick(false)}
            save={async (value) => {
              try {
                await setMemberNickname(serverId, id, value);
                patchProfile({ nickname: value.trim() || undefined });
                showSuccessToast(value.trim() ? t`Nickname updated` : t`Nickname cleared`);
              } catch (e) {
                showErrorToast(apiErrorMessage(e, t`Failed to update nickname`));
              }
            }}
          />
        ) : (
          <div className="card-name" style={{ color: topRole?.color || undefined }}>
            <EmojiText text={userName} />
          </div>
        )}
        <div className="card-names">
          {nickname && (
            <span>
              <EmojiText text={displayName} />
            </span>
          )}
          {str(user.username) && <span className="card-username">{str(user.username)}</span>}
          {str(user.pronouns) && <span>{str(user.pronouns)}</span>}
        </div>
        <div className={`card-status card-status-${status}`}>{statusLine()}</div>
        {relation.incoming && (
          <div className="card-request">
            <span>{t`Sent you a friend request`}</span>
            <button type="button" className="button button-primary" onClick={() => void acceptFriendRequest(id)}>{t`Accept`}</button>
            <button type="button" className="button" onClick={() => void rejectFriendRequest(id)}>{t`Ignore`}</button>
          </div>
        )}
        {banned && <div className="card-ban-notice" role="note">{t`This account has been banned from Corvel.`}</div>}
        {activity && (
          <section className="card-section card-activity">
            <h3>{activity.label}</h3>
            <div className="card-activity-name">{activity.name}</div>
            {activity.details && <div>{activity.details}</div>}
            {activity.state && <div>{activity.state}</div>}
            {activity.since && <div className="card-faint">{activity.since}</div>}
          </section>
        )}
        {str(user.bio) && <section className="card-section card-bio">{str(user.bio)}</section>}
        {serverId && (isOwner || isAdmin || roleIds.length > 0 || rights.manageRoles) && (
          <section className="card-section card-roles">
            {isOwner && <span className="card-role card-role-owner">{t`Owner`}</span>}
            {isAdmin && <span className="card-role card-role-admin">{t`Admin`}</span>}
            {(user.roles as Role[] | undefined)?.map((r) => (
              <span key={r.id} className="card-role">
                <span className="card-role-dot" style={{ background: r.color || "var(--text-faint)" }} />
                {r.name}
              </span>
            ))}
            {rights.manageRoles && (
              <button type="button" className="card-role card-role-add" aria-label={t`Add or remove roles`} data-tip={t`Add or remove roles`} onClick={(e) => void openRoles(e)}>
                +
              </button>
            )}
          </section>
        )}
        {serverId && str(user.serverTag) && (
          <div className="card-tag" style={{ color: str(user.serverTagColor) ?? "var(--text-faint)" }}>
            {str(user.serverTag)}
          </div>
        )}
        <section className="card-section card-dates">
          {since && <div>{t`On Corvel since ${since}`}</div>}
          {hereSince && <div>{t`Here since ${hereSince}`}</div>}
          {birthday && (
            <div>
              <BirthdayIcon />{" "}
              {new Intl.DateTimeFormat(i18n.locale, birthday.year ? { day: "numeric", month: "long", year: "numeric", timeZone: "UTC" } : { day: "numeric", month: "long", timeZone: "UTC" }).format(
                new Date(Date.UTC(birthday.year ?? 2000, birthday.month - 1, birthday.day)),
              )}
            </div>
          )}
        </section>
        {links.length > 0 && (
          <section className="card-section card-links">
            {links.map((l) => (
              <ExternalLink key={l.url} href={l.url!} className="card-link">
                {l.displayName || l.platform || l.url}
              </ExternalLink>
            ))}
          </section>
        )}
        {recent.length > 0 && (
          <section className="card-section card-recent">
            {recent.map((a, i) => {
              const e = elapsedOf(a.startedAt, typeof a.endedAt === "string" ? Date.parse(a.endedAt) : Date.now());
              return (
                <div key={i} className="card-recent-row">
                  <span>{str(a.name)}</span>
                  {e && <span className="card-faint">{e.h > 0 ? t`${e.h}h ${e.m}m` : t`${e.m}m`}</span>}
                </div>
              );
            })}
          </section>
        )}
        {developer && (
          <button type="button" className="card-user-id" onClick={() => copyId(id, t`User ID copied`)}>
            {id}
          </button>
        )}
        {!self && <NoteField userId={id} note={note} />}
        {!self && mutual && (
          <section className="card-section card-mutual">
            <button type="button" className="card-mutual-toggle" aria-expanded={openList === "friends"} onClick={() => setOpenList(openList === "friends" ? null : "friends")}>
              {mutual.friends.length === 1 ? t`1 mutual friend` : t`${mutual.friends.length} mutual friends`}
            </button>
            <button type="button" className="card-mutual-toggle" aria-expanded={openList === "servers"} onClick={() => setOpenList(openList === "servers" ? null : "servers")}>
              {mutual.servers.length === 1 ? t`1 server` : t`${mutual.servers.length} servers`}
            </button>
            {openList && (
              <ul className="card-mutual-list">
                {(openList === "friends" ? mutual.friends : mutual.servers).map((x, i) => (
                  <li key={String(x.id ?? i)}>{String(x.name ?? x.username ?? x.id ?? "")}</li>
                ))}
              </ul>
            )}
          </section>
        )}
        {!self && activeDm !== id && (
          <MessageField
            displayName={displayName}
            send={(text) => {
              if (text) saveDraft(id, text);
              closeProfileCard();
              if (request.onMessage) request.onMessage(id);
              else navigate(`/dm/${encodeURIComponent(id)}`);
            }}
          />
        )}
        {self && serverId && (
          <input ref={avatarInput} type="file" hidden accept="image/png,image/jpeg,image/gif,image/webp" onChange={(e) => {
            void pickedAvatar(e.target.files?.[0]);
            e.target.value = "";
          }} />
        )}
      </div>
    </>,
  );
}

function NicknameField({ initial, placeholder, save, onDone }: { initial: string; placeholder: string; save: (v: string) => Promise<void>; onDone: () => void }) {
  const { t } = useLingui();
  const [value, setValue] = useState(initial);
  return (
    <input
      className="card-nickname-input"
      aria-label={t`Nickname`}
      autoFocus
      maxLength={MAX_NICKNAME}
      value={value}
      placeholder={placeholder}
      onChange={(e) => setValue(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          void save(value).finally(onDone);
        } else if (e.key === "Escape") {
          // The field takes its own Escape: the card stays open.
          e.preventDefault();
          e.stopPropagation();
          onDone();
        }
      }}
    />
  );
}

function NoteField({ userId, note }: { userId: string; note: string }) {
  const { t } = useLingui();
  const [text, setText] = useState(note);
  const saved = useRef(note);
  useEffect(() => {
    saved.current = note;
    setText(note);
  }, [note]);
  const commit = async () => {
    if (text.trim() === saved.current.trim()) return;
    try {
      await saveUserNote(userId, text);
      saved.current = text.trim();
    } catch {
      showErrorToast(t`Failed to save note`);
    }
  };
  return (
    <section className="card-section card-note">
      <label htmlFor={`card-note-${userId}`}>{t`Your note`}</label>
      <textarea
        id={`card-note-${userId}`}
        maxLength={MAX_NOTE}
        value={text}
        placeholder={t`Only you can see this`}
        onChange={(e) => setText(e.target.value)}
        onBlur={() => void commit()}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.shiftKey) {
            e.preventDefault();
            void commit();
          } else if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            setText(saved.current);
            const el = e.currentTarget;
            // The discarded text must not be saved by the blur that follows.
            requestAnimationFrame(() => el.blur());
          }
        }}
      />
    </section>
  );
}

function MessageField({ displayName, send }: { displayName: string; send: (text: string) => void }) {
  const { t } = useLingui();
  const [text, setText] = useState("");
  const submit = () => {
    const trimmed = text.trim();
    setText("");
    send(trimmed);
  };
  return (
    <form
      className="card-message"
      onSubmit={(e) => {
        e.preventDefault();
        submit();
      }}
    >
      <input maxLength={MAX_CARD_MESSAGE} value={text} placeholder={t`Message @${displayName}`} aria-label={t`Message @${displayName}`} onChange={(e) => setText(e.target.value)} />
      <button type="submit" className="button button-primary">
        {text.trim() ? t`Send in a DM` : t`Open DM`}
      </button>
    </form>
  );
}
