// The peer's profile beside the conversation: banner, picture, relationship actions, status,
// activity, about, membership, birthday, recent activities, id and what the two share.
import { useEffect, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useDeveloperMode } from "../../core/developerMode";
import { showErrorToast, showSuccessToast } from "../../ui/dialogs";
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
} from "../friendState";
import type { OpResult, RelationshipStatus } from "../friendTypes";
import { resolveStatus, usePresence } from "../presenceState";
import { relationshipKeys } from "../relationshipQueries";
import { STATUS_LABELS } from "../statusLabels";
import { pictureUrl, UserAvatar } from "../UserAvatar";
import { bannerFill } from "../profileLook";
import { durationText, elapsedText, lastSeenText, memberSinceText } from "./dmTexts";
import type { Recipient } from "./useRecipientManager";
import { CloseIcon } from "../../ui/icons";

const MUTUAL_SHOWN = 5;
const RECENT_SHOWN = 4;

type Row = Record<string, unknown>;
const str = (v: unknown): string | null => (typeof v === "string" && v ? v : null);

export type ProfilePanelProps = {
  recipient: Recipient;
  status: RelationshipStatus | undefined;
  blockedByThem: boolean;
  onReport: () => void;
  onClose: () => void;
};

/** Runs a relationship action: its notice, and the resulting status written at once. */
export function useRelationshipAction(peerId: string) {
  const qc = useQueryClient();
  const { t } = useLingui();
  return async (run: () => Promise<OpResult>, done: string, next: RelationshipStatus) => {
    const r = await run();
    if (!r.success) return void showErrorToast(r.error || t`Action failed. Try again.`);
    qc.setQueryData(relationshipKeys.status(peerId), next);
    showSuccessToast(done);
  };
}

function Banner({ r }: { r: Recipient }) {
  const image = pictureUrl(r.bannerUrl);
  return (
    <div className="dm-profile-banner" style={image ? undefined : bannerFill(r.id, r.primaryColor, r.secondaryColor)}>
      {image && <img src={image} alt="" />}
    </div>
  );
}

function activityLabel(type: string | null, t: ReturnType<typeof useLingui>["t"]): string {
  switch (type) {
    case "listening":
      return t`Listening to`;
    case "watching":
      return t`Watching`;
    case "streaming":
      return t`Streaming`;
    case "competing":
      return t`Competing in`;
    default:
      return t`Playing`;
  }
}

function birthdayText(b: unknown, locale: string): string | null {
  // { month, day, year? } or "YYYY-MM-DD" / "MM-DD"
  const parts = typeof b === "string" ? b.split("-").map(Number) : null;
  const rec = b && typeof b === "object" ? (b as Row) : parts ? (parts.length === 3 ? { year: parts[0], month: parts[1], day: parts[2] } : { month: parts[0], day: parts[1] }) : null;
  const month = Number(rec?.month);
  const day = Number(rec?.day);
  if (!month || !day) return null;
  const year = Number(rec?.year) || null;
  const date = new Date(Date.UTC(year ?? 2000, month - 1, day));
  return date.toLocaleDateString(locale || "en", { month: "long", day: "numeric", ...(year ? { year: "numeric" } : {}), timeZone: "UTC" });
}

/** A recent activity's length in ms: its duration, else from its start to its end. */
function activityLength(a: Row): number | null {
  if (typeof a.duration === "number") return a.duration;
  const start = Date.parse(String(a.startedAt ?? ""));
  const end = Date.parse(String(a.endedAt ?? ""));
  return Number.isFinite(start) && Number.isFinite(end) ? end - start : null;
}

function useNow(ms: number): number {
  const [now, setNow] = useState(Date.now());
  useEffect(() => {
    const id = setInterval(() => setNow(Date.now()), ms);
    return () => clearInterval(id);
  }, [ms]);
  return now;
}

function Mutuals({ title, rows, nameOf }: { title: string; rows: Row[]; nameOf: (r: Row) => string }) {
  const { t } = useLingui();
  if (rows.length === 0) return null;
  const extra = rows.length - MUTUAL_SHOWN;
  return (
    <section className="dm-profile-section">
      <h3>{title}</h3>
      <ul className="dm-profile-mutuals">
        {rows.slice(0, MUTUAL_SHOWN).map((r, i) => (
          <li key={str(r.id) ?? str(r.userId) ?? i}>{nameOf(r)}</li>
        ))}
      </ul>
      {extra > 0 && <span className="dm-profile-more">{t`+${String(extra)} more`}</span>}
    </section>
  );
}

export function DmProfilePanel({ recipient: r, status, blockedByThem, onReport, onClose }: ProfilePanelProps) {
  const { t, i18n } = useLingui();
  const act = useRelationshipAction(r.id);
  const developer = useDeveloperMode();
  const now = useNow(30_000);
  const presence = usePresence(r.id);
  const shown = resolveStatus(presence, r);
  const live = { ...r, ...presence } as Row;
  const friends = useQuery({ queryKey: ["dm", "mutualFriends", r.id], queryFn: () => getMutualFriends(r.id), staleTime: 60_000 });
  const servers = useQuery({ queryKey: ["dm", "mutualServers", r.id], queryFn: () => getMutualServers(r.id), staleTime: 60_000 });
  const isBot = r.isBot === true;
  const details = { name: r.name, username: r.username ?? "", avatarUrl: r.avatarUrl ?? "" };

  const activity = str(live.activityName);
  const elapsed = elapsedText(live.activityStartedAt as string | null, now);
  const recent = Array.isArray(r.recentActivities) ? (r.recentActivities as Row[]).slice(0, RECENT_SHOWN) : [];
  const birthday = birthdayText(r.birthday, i18n.locale);
  const decoration = pictureUrl(r.avatarDecorationUrl);

  return (
    <aside className="dm-profile" aria-label={t`User profile`}>
      <button type="button" className="dm-profile-close" aria-label={t`Hide User Info`} onClick={onClose}>
        <CloseIcon />
      </button>
      <Banner r={r} />
      <div className="dm-profile-avatar">
        <UserAvatar user={r} size="xl" showStatus />
        {decoration && <img className="dm-profile-decoration" src={decoration} alt="" />}
      </div>
      <div className="dm-profile-names">
        <div className="dm-profile-name">{r.name}</div>
        {r.username && <div className="dm-profile-username">{r.username}</div>}
      </div>
      <div className="dm-profile-actions">
        {status === "friends" && (
          <button type="button" className="dm-button dm-button--secondary" onClick={() => void act(() => removeFriend(r.id), t`Friend removed`, "none")}>
            {t`Unfriend`}
          </button>
        )}
        {status === "sent" && (
          <button type="button" className="dm-button dm-button--secondary" onClick={() => void act(() => cancelFriendRequest(r.id), t`Friend request canceled`, "none")}>
            {t`Cancel Request`}
          </button>
        )}
        {status === "none" && !isBot && (
          <button type="button" className="dm-button" onClick={() => void act(() => sendFriendRequest(r.id, "", details), t`Friend request sent`, "sent")}>
            {t`Add Friend`}
          </button>
        )}
        {status === "blocked" ? (
          <button type="button" className="dm-button dm-button--secondary" onClick={() => void act(() => unblockUser(r.id), t`User unblocked`, "none")}>
            {t`Unblock`}
          </button>
        ) : (
          <button type="button" className="dm-button dm-button--secondary" onClick={() => void act(() => blockUser(r.id), t`User blocked`, "blocked")}>
            {t`Block`}
          </button>
        )}
        <button type="button" className="dm-button dm-button--danger" onClick={onReport}>
          {t`Report`}
        </button>
      </div>
      {status === "pending" && (
        <div className="dm-profile-request">
          <span>{t`Sent you a friend request`}</span>
          <button type="button" className="dm-button" onClick={() => void act(() => acceptFriendRequest(r.id), t`Friend request accepted`, "friends")}>
            {t`Accept`}
          </button>
          <button type="button" className="dm-button dm-button--secondary" onClick={() => void act(() => rejectFriendRequest(r.id), t`Friend request rejected`, "none")}>
            {t`Ignore`}
          </button>
        </div>
      )}
      {blockedByThem && <div className="dm-profile-blocked">{t`This user has blocked you`}</div>}
      <section className="dm-profile-section dm-profile-status">
        {shown !== "offline" ? i18n._(STATUS_LABELS[shown]) : lastSeenText(live.lastSeen as string | null, now)}
      </section>
      {activity && (
        <section className="dm-profile-section dm-profile-activity">
          <h3>{activityLabel(str(live.activityType), t)}</h3>
          <div className="dm-profile-activity-name">{activity}</div>
          {str(live.activityDetails) && <div>{str(live.activityDetails)}</div>}
          {str(live.activityState) && <div>{str(live.activityState)}</div>}
          {elapsed && <div className="dm-profile-elapsed">{elapsed}</div>}
        </section>
      )}
      {r.bio && (
        <section className="dm-profile-section">
          <h3>{t`About Me`}</h3>
          <p className="dm-profile-bio">{r.bio}</p>
        </section>
      )}
      <section className="dm-profile-section dm-profile-since">{memberSinceText(r.registered as string | null, now)}</section>
      {birthday && <section className="dm-profile-section dm-profile-birthday">{birthday}</section>}
      {recent.length > 0 && (
        <section className="dm-profile-section">
          <ul className="dm-profile-recent">
            {recent.map((a, i) => (
              <li key={i}>
                <span>{str(a.name) ?? ""}</span>
                {activityLength(a) !== null && <span className="dm-profile-duration">{durationText(activityLength(a)!)}</span>}
              </li>
            ))}
          </ul>
        </section>
      )}
      {developer && <UserIdLine id={r.id} />}
      <Mutuals title={t`Mutual Friends`} rows={friends.data?.items ?? []} nameOf={(x) => str(x.name) ?? str(x.username) ?? ""} />
      <Mutuals title={t`Mutual Servers`} rows={servers.data?.items ?? []} nameOf={(x) => str(x.name) ?? ""} />
    </aside>
  );
}

function UserIdLine({ id }: { id: string }) {
  const { t } = useLingui();
  const copy = () =>
    void navigator.clipboard?.writeText(id).then(
      () => showSuccessToast(t`User ID copied`),
      () => {},
    );
  return (
    <button type="button" className="dm-profile-id" title={t`Click to copy`} onClick={copy}>
      {id}
    </button>
  );
}
