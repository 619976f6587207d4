// A server invite found in a message's text: the server it leads to and a way in.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useLingui } from "@lingui/react/macro";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { withQuery } from "../../core/api/paths";
import { joinServerByInvite, navigateTo } from "../../servers";
import { showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { bodyHooks } from "./bodyHooks";
import { safeHttpUrl } from "./urls";

export type InviteServer = {
  id: string;
  name: string;
  description: string;
  icon: string | null;
  memberCount: number;
  onlineCount: number;
  isMember: boolean;
  isBanned: boolean;
  isExpired: boolean;
};

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : Number(v) || 0);

/** The lookup's answer in one shape, whichever key names it uses; null without a server. */
export function readInviteServer(answer: unknown): InviteServer | null {
  const s = (answer as { server?: Record<string, unknown> } | null)?.server;
  if (!s || typeof s !== "object") return null;
  const id = String(s.server_id ?? s.id ?? "");
  if (!id) return null;
  return {
    id,
    name: String(s.name ?? ""),
    description: String(s.description ?? ""),
    icon: safeHttpUrl(s.icon ?? s.iconUrl),
    memberCount: num(s.memberCount ?? s.member_count),
    onlineCount: num(s.onlineCount ?? s.online_count),
    isMember: s.is_member === true,
    isBanned: s.is_banned === true,
    isExpired: s.is_expired === true,
  };
}

/** The first letters of up to two words, else "?". */
export function inviteInitials(name: string): string {
  const letters = name
    .trim()
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((w) => Array.from(w)[0] ?? "")
    .join("");
  return letters ? letters.toUpperCase() : "?";
}

async function lookUp(code: string): Promise<InviteServer | null> {
  return readInviteServer(await apiFetch(withQuery(API_ENDPOINTS.GET_SERVER_BY_INVITE, { invite_code: code })));
}

export function InviteCard({ code }: { code: string }) {
  const { t, i18n } = useLingui();
  const q = useQuery({ queryKey: ["server-by-invite", code], queryFn: () => lookUp(code), retry: false });
  const [joining, setJoining] = useState(false);
  const [joinedId, setJoinedId] = useState<string | null>(null);
  if (q.isPending) return <div className="invite-card loading" role="status" aria-label={t`Loading server invite`} />;
  const s = q.data;
  if (!s) {
    return (
      <div className="invite-card unavailable" data-invite={code}>
        <strong>{t`Invite unavailable`}</strong>
        <p>{t`This server invite is invalid or has expired.`}</p>
      </div>
    );
  }
  const member = s.isMember || joinedId !== null;
  const join = async () => {
    setJoining(true);
    try {
      const r = await joinServerByInvite(code, false, {
        name: s.name,
        description: s.description,
        icon: s.icon,
        memberCount: s.memberCount + 1,
      });
      if (!r.success) {
        showErrorToast(("error" in r && r.error) || t`Failed to join server`);
        return;
      }
      const serverId = ("serverId" in r && r.serverId) || s.id;
      const name = s.name;
      showSuccessToast(t`You've joined ${name}!`);
      if ("screeningRequired" in r && r.screeningRequired) {
        bodyHooks.startScreening({ serverId, screeningRequired: true, screeningRules: r.screeningRules, screeningTerms: r.screeningTerms });
      }
      setJoinedId(serverId);
      navigateTo(`/servers/${serverId}`);
    } catch {
      showErrorToast(t`An unexpected error occurred`);
    } finally {
      setJoining(false);
    }
  };
  const counts = [
    s.onlineCount > 0 ? t`${i18n.number(s.onlineCount)} online` : null,
    s.memberCount > 0 ? t`${i18n.number(s.memberCount)} members` : null,
  ].filter(Boolean);
  const label = joining ? t`Joining...` : s.isBanned ? t`Banned` : s.isExpired ? t`Expired` : member ? t`Go to Server` : t`Join Server`;
  const disabled = joining || s.isBanned || s.isExpired;
  const open = () => navigateTo(`/servers/${joinedId ?? s.id}`);
  return (
    <div className="invite-card" data-invite={code}>
      {s.icon ? <img className="invite-icon" src={s.icon} alt="" /> : <span className="invite-icon initials">{inviteInitials(s.name)}</span>}
      <div className="invite-text">
        <strong className="invite-name">{s.name}</strong>
        <span className="invite-counts">{counts.length ? counts.join(" · ") : t`Server invite`}</span>
      </div>
      <button type="button" className="invite-join" disabled={disabled} onClick={() => (member && !s.isBanned ? open() : void join())}>
        {label}
      </button>
    </div>
  );
}
