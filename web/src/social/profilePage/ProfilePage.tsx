// A user's profile as a page, by username, for signed-in and signed-out visitors, with the
// friendship actions and what the visitor shares with them.
import { useEffect, useLayoutEffect, useState, type ReactNode } from "react";
import { Link, useLocation, useNavigate, useParams } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { withQuery } from "../../core/api/paths";
import { useAuthState } from "../../core/session/authState";
import { setBanStatus, useIsPlatformBanned } from "../../core/session/platformBan";
import { showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { pinPaletteToDocument } from "../../ui/theme/store";
import { DEFAULT_PALETTE } from "../../ui/theme/palette";
import { ServerTagPill } from "../../auth";
import { UserAvatar, pictureUrl } from "../UserAvatar";
import { resolveStatus, usePresence } from "../presenceState";
import { STATUS_LABELS } from "../statusLabels";
import { bannerFill } from "../profileLook";
import { ProfileLinks } from "../ProfileLinks";
import { birthdayOf, elapsedOf } from "../card/cardData";
import type { RelationshipStatus } from "../friendTypes";
import {
  acceptFriendRequest,
  blockUser,
  cancelFriendRequest,
  getFriendshipStatus,
  getMutualFriends,
  getMutualServers,
  rejectFriendRequest,
  removeFriend,
  sendFriendRequest,
  unblockUser,
} from "../friendState";
import { dmPath, firstDate, playedOf, profileActions, type ProfileAction } from "./profilePageModel";
import { BackIcon } from "../../ui/icons";
import "./profilePage.css";

type Row = Record<string, unknown>;
type Loaded = { kind: "loading" } | { kind: "missing" } | { kind: "ready"; user: Row & { id: string } };
const str = (v: unknown): string => (typeof v === "string" ? v : "");
const obj = (v: unknown): Row | null => (v && typeof v === "object" && !Array.isArray(v) ? (v as Row) : null);

async function loadByUsername(username: string): Promise<(Row & { id: string }) | null> {
  const answer = obj(await apiFetch(withQuery(API_ENDPOINTS.USER_PROFILE, { username }), { auth: "optional" }));
  if (!answer || answer.success === false) return null;
  const user = obj(answer.user) ?? obj(answer.profile);
  const id = str(user?.id) || str(user?.$id);
  return user && id ? { ...user, id } : null;
}

function useNow(ms: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), ms);
    return () => clearInterval(timer);
  }, [ms]);
  return now;
}

export default function ProfilePage() {
  const { t, i18n } = useLingui();
  const { userId: username = "" } = useParams();
  const navigate = useNavigate();
  const location = useLocation();
  const signedIn = useAuthState((s) => s.isAuthenticated);
  const meId = useAuthState((s) => s.user?.id ?? null);
  const [loaded, setLoaded] = useState<Loaded>({ kind: "loading" });
  const [relation, setRelation] = useState<RelationshipStatus | null | undefined>(undefined);
  const [mutualFriends, setMutualFriends] = useState<Row[]>([]);
  const [mutualServers, setMutualServers] = useState<Row[]>([]);
  const [tab, setTab] = useState<"friends" | "servers">("friends");
  const [running, setRunning] = useState<ProfileAction | null>(null);
  const now = useNow(60_000);

  useLayoutEffect(() => (signedIn ? undefined : pinPaletteToDocument(DEFAULT_PALETTE)), [signedIn]);

  useEffect(() => {
    let live = true;
    setLoaded({ kind: "loading" });
    setRelation(undefined);
    loadByUsername(username)
      .then((user) => {
        if (!live) return;
        if (!user) return setLoaded({ kind: "missing" });
        if (typeof user.isBanned === "boolean") setBanStatus(user.id, user.isBanned);
        setLoaded({ kind: "ready", user });
      })
      .catch(() => live && setLoaded({ kind: "missing" }));
    return () => {
      live = false;
    };
  }, [username]);

  const userId = loaded.kind === "ready" ? loaded.user.id : null;
  useEffect(() => {
    if (!userId) return;
    let live = true;
    setMutualFriends([]);
    setMutualServers([]);
    if (!signedIn) return setRelation(null);
    if (userId === meId) return setRelation("self");
    void getFriendshipStatus(userId).then((status) => {
      if (!live) return;
      setRelation(status);
      if (status === "blocked" || status === "blocked_by") return;
      void Promise.all([getMutualFriends(userId), getMutualServers(userId)]).then(([f, s]) => {
        if (!live) return;
        setMutualFriends(f.items);
        setMutualServers(s.items);
      });
    });
    return () => {
      live = false;
    };
  }, [userId, signedIn, meId]);

  const banned = useIsPlatformBanned(userId);
  const presence = usePresence(userId);

  const shell = (body: ReactNode) => (
    <div className="profile-page">
      <header className="profile-page-header">
        <button type="button" className="profile-page-back" aria-label={t`Go Back`} onClick={() => void navigate(-1)}>
          <BackIcon />
        </button>
        <h1>{t`Profile`}</h1>
      </header>
      {body}
    </div>
  );

  if (loaded.kind === "loading") return shell(<div className="profile-page-loading" role="status" />);
  if (loaded.kind === "missing")
    return shell(
      <div className="profile-page-empty">
        <h2>{t`User Not Found`}</h2>
        <p>{t`We couldn't find a user with that username or ID.`}</p>
        <button type="button" className="button" onClick={() => void navigate(-1)}>
          {t`Go Back`}
        </button>
      </div>,
    );
  if (relation === "blocked_by")
    return shell(
      <div className="profile-page-empty">
        <h2>{t`Profile Unavailable`}</h2>
        <p>{t`You cannot view this user's profile.`}</p>
      </div>,
    );

  const user = loaded.user;
  const id = user.id;
  const name = str(user.name) || str(user.username);
  const banner = pictureUrl(user.bannerUrl);
  const effect = pictureUrl(user.profileEffectUrl);
  const decoration = pictureUrl(user.avatarDecorationUrl);
  const opacity = typeof user.profileEffectOpacity === "number" ? user.profileEffectOpacity : 50;
  const status = resolveStatus(presence, user);
  const customStatus = [str(presence?.statusEmoji) || str(user.statusEmoji), str(presence?.statusText) || str(user.statusText) || str(user.customStatus)].filter(Boolean).join(" ");
  const tag = obj(user.primaryTag);
  const registered = firstDate(user.registered, user.createdAt, user.created_at);
  const birthday = birthdayOf(user.birthday);
  const links = Array.isArray(user.socialLinks) ? (user.socialLinks as unknown[]).map(obj).filter((l): l is Row => !!l && str(l.url).trim() !== "") : [];
  const recent = Array.isArray(user.recentActivities) ? (user.recentActivities as unknown[]).map(obj).filter((a): a is Row => !!a) : [];

  const activity = (() => {
    const src = (presence?.activityName !== undefined ? presence : user) as Row;
    const activityName = str(src.activityName);
    if (!activityName) return null;
    const type = str(src.activityType);
    const label = type === "streaming" ? t`Streaming` : type === "listening" ? t`Listening to` : type === "watching" ? t`Watching` : t`Playing`;
    const e = elapsedOf(src.activityStartedAt, now);
    let since: string | null = null;
    if (e) {
      const mins = e.h * 60 + e.m;
      since = mins === 0 ? t`Just started` : e.h === 0 ? t`for ${mins}m` : t`for ${e.h}h ${e.m}m`;
    }
    return { label, name: activityName, since };
  })();

  const played = (a: Row): string | null => {
    const ms = typeof a.duration === "number" ? a.duration : null;
    if (ms !== null) {
      const p = playedOf(ms / 60_000);
      let durationText = "< 1m";
      if (p.kind === "minutes") {
        const mins = p.m;
        durationText = t`${mins}m`;
      } else if (p.kind === "hours") {
        const h = p.h;
        durationText = t`${h}h`;
      } else if (p.kind === "hoursMinutes") {
        const { h, m } = p;
        durationText = t`${h}h ${m}m`;
      }
      return t`Played ${durationText}`;
    }
    const e = elapsedOf(a.startedAt, now);
    return e ? (e.h === 0 ? t`${e.m}m` : t`${e.h}h ${e.m}m`) : null;
  };

  const run = async (action: ProfileAction, call: () => Promise<{ success: boolean; error?: string }>, done: string, next: RelationshipStatus) => {
    setRunning(action);
    try {
      const r = await call();
      if (r.success) {
        showSuccessToast(done);
        setRelation(next);
      } else showErrorToast(r.error || t`Couldn't complete that action. Try again.`);
    } catch {
      showErrorToast(t`Something went wrong. Please try again.`);
    } finally {
      setRunning(null);
    }
  };

  const button = (action: ProfileAction, label: string, onClick: () => void, primary = false) => (
    <button key={action} type="button" className={`button${primary ? " button-primary" : ""}`} data-action={action} disabled={running === action} onClick={onClick}>
      {label}
    </button>
  );

  const actionButton = (a: ProfileAction): ReactNode => {
    switch (a) {
      case "login":
        return button(a, t`Log in to add friend`, () => void navigate(`/login?return_to=${encodeURIComponent(location.pathname + location.search)}`), true);
      case "edit":
        return button(a, t`Edit Profile`, () => void navigate("/settings"), true);
      case "accept":
        return button(a, t`Accept`, () => void run(a, () => acceptFriendRequest(id), t`Friend request accepted!`, "friends"), true);
      case "decline":
        return button(a, t`Decline`, () => void run(a, () => rejectFriendRequest(id), t`Friend request rejected`, "none"));
      case "add":
        return button(a, t`Add Friend`, () => void run(a, () => sendFriendRequest(id, "", { name, username: str(user.username), avatarUrl: str(user.avatarUrl) }), t`Friend request sent!`, "sent"), true);
      case "requestSent":
        return (
          <button key={a} type="button" className="button" disabled>
            {t`Request Sent`}
          </button>
        );
      case "cancel":
        return button(a, t`Cancel`, () => void run(a, () => cancelFriendRequest(id), t`Friend request cancelled`, "none"));
      case "blocked":
        return (
          <button key={a} type="button" className="button" disabled>
            {t`Blocked`}
          </button>
        );
      case "unblock":
        return button(a, t`Unblock`, () => void run(a, () => unblockUser(id), t`User unblocked`, "none"));
      case "message":
        return button(a, t`Message`, () => void navigate(dmPath(user)));
      case "remove":
        return button(a, t`Remove Friend`, () => void run(a, () => removeFriend(id), t`Friend removed`, "none"));
      case "block":
        return button(a, t`Block User`, () => void run(a, () => blockUser(id), t`User blocked`, "blocked"));
    }
  };

  const who = { name };
  const relationLine =
    relation === "friends"
      ? t`You and ${who.name} are friends`
      : relation === "pending"
        ? t`${who.name} sent you a friend request`
        : relation === "sent"
          ? t`Friend request sent to ${who.name}`
          : relation === "blocked"
            ? t`You have blocked ${who.name}`
            : null;
  const showMutuals = relation !== null && relation !== undefined && relation !== "self" && relation !== "blocked";
  const birthdayText = birthday
    ? new Intl.DateTimeFormat(i18n.locale, { month: "long", day: "numeric", ...(birthday.year ? { year: "numeric" } : {}), timeZone: "UTC" }).format(
        new Date(Date.UTC(birthday.year ?? 2000, birthday.month - 1, birthday.day)),
      )
    : null;

  return shell(
    <div className="profile-page-card" data-profile-page={id}>
      <div className="profile-page-banner" style={banner ? undefined : bannerFill(id, user.primaryColor, user.secondaryColor)}>
        {banner && <img src={banner} alt="" />}
        {customStatus && <div className="profile-page-custom-status">{customStatus}</div>}
      </div>
      <div className="profile-page-avatar">
        <UserAvatar user={user} size="xl" showStatus />
        {decoration && <img className="profile-page-decoration" src={decoration} alt="" />}
      </div>
      <div className="profile-page-body">
        <div className="profile-page-name">
          <span>{name}</span>
          {tag && <ServerTagPill tag={{ name: str(tag.name) || null, iconUrl: pictureUrl(tag.icon) }} />}
          {user.isBot === true && <span className="profile-page-bot">{t`Bot`}</span>}
        </div>
        <div className="profile-page-names">{[str(user.username), str(user.pronouns)].filter(Boolean).join(" · ")}</div>
        <div className={`profile-page-status profile-page-status-${status}`}>{i18n._(STATUS_LABELS[status])}</div>
        {relation !== undefined && <div className="profile-page-actions">{profileActions(relation, user.isBot === true).map(actionButton)}</div>}
        {banned && (
          <div className="profile-page-ban" role="note">
            {t`This account has been banned from Corvel.`}
          </div>
        )}
        {activity && (
          <section className="profile-page-section">
            <h3>{activity.label}</h3>
            <div>{activity.name}</div>
            {activity.since && <div className="profile-page-faint">{activity.since}</div>}
          </section>
        )}
        {str(user.bio) && (
          <section className="profile-page-section">
            <h3>{t`About Me`}</h3>
            <p className="profile-page-bio">{str(user.bio)}</p>
          </section>
        )}
        <section className="profile-page-section">
          <h3>{t`Member Since`}</h3>
          <div>{registered ? new Intl.DateTimeFormat(i18n.locale, { month: "long", year: "numeric" }).format(registered) : t`Recently joined`}</div>
        </section>
        {birthdayText && (
          <section className="profile-page-section">
            <h3>{t`Birthday`}</h3>
            <div>{birthdayText}</div>
          </section>
        )}
        {links.length > 0 && (
          <section className="profile-page-section">
            <h3>{t`Connections`}</h3>
            <ProfileLinks links={links} className="profile-page-links" />
          </section>
        )}
        {recent.length > 0 && (
          <section className="profile-page-section">
            <h3>{t`Recent Activity`}</h3>
            <ul className="profile-page-recent">
              {recent.map((a, i) => {
                const icon = pictureUrl(a.icon ?? a.iconUrl);
                return (
                  <li key={i}>
                    {icon && <img src={icon} width={24} height={24} alt="" />}
                    <span>{str(a.name)}</span>
                    <span className="profile-page-faint">{played(a)}</span>
                  </li>
                );
              })}
            </ul>
          </section>
        )}
        {showMutuals && (
          <section className="profile-page-mutuals">
            <div role="tablist" className="profile-page-tabs">
              <button type="button" role="tab" aria-selected={tab === "friends"} onClick={() => setTab("friends")}>
                {t`Mutual Friends`} ({mutualFriends.length})
              </button>
              <button type="button" role="tab" aria-selected={tab === "servers"} onClick={() => setTab("servers")}>
                {t`Mutual Servers`} ({mutualServers.length})
              </button>
            </div>
            <div role="tabpanel">
              {tab === "friends" ? (
                mutualFriends.length === 0 ? (
                  <div className="profile-page-faint">{t`No mutual friends`}</div>
                ) : (
                  <ul className="profile-page-mutual-list">
                    {mutualFriends.map((f, i) => {
                      const handle = str(f.username) || str(f.id) || str(f.userId);
                      return (
                        <li key={handle || i}>
                          <Link to={`/profile/${encodeURIComponent(handle)}`}>{str(f.name) || handle}</Link>
                        </li>
                      );
                    })}
                  </ul>
                )
              ) : mutualServers.length === 0 ? (
                <div className="profile-page-faint">{t`No mutual servers`}</div>
              ) : (
                <ul className="profile-page-mutual-list">
                  {mutualServers.map((s, i) => {
                    const sid = str(s.id) || str(s.serverId);
                    return (
                      <li key={sid || i}>
                        <Link to={`/servers/${encodeURIComponent(sid)}`}>{str(s.name)}</Link>
                      </li>
                    );
                  })}
                </ul>
              )}
            </div>
          </section>
        )}
        {relationLine && <div className="profile-page-relation">{relationLine}</div>}
      </div>
      {effect && <img className="profile-page-effect" src={effect} alt="" style={{ opacity: Math.min(100, Math.max(0, opacity)) / 100 }} />}
    </div>,
  );
}
