// The landing page of an invite link, signed in or out, inside the sign-in page's frame.
import { useState } from "react";
import { useNavigate, useParams } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { Trans, useLingui } from "@lingui/react/macro";
import { AuthShell } from "../../ui/AuthShell";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { withQuery } from "../../core/api/paths";
import { PREVIEW_URL } from "../../core/config";
import { useAuthState } from "../../core/session/authState";
import { isDesktopHost } from "../../host";
import { openUrl } from "../../host/opener";
import { showToast } from "../../ui/dialogs";
import { formatJoinError } from "./inviteCodes";
import { joinAndScreen } from "./joining";
import "./invite.css";

export type InviteServer = {
  server_id: string;
  name?: string;
  description?: string;
  icon?: string | null;
  iconUrl?: string | null;
  member_count?: number;
  memberCount?: number;
  online_count?: number;
  onlineCount?: number;
  type?: string;
  is_banned?: boolean;
  is_member?: boolean;
  is_expired?: boolean;
};

const BARE = /^HTTP \d{3}$/;

/** The landing page's state, in the order it is decided. */
export function invitePageState(code: string | undefined, data: InviteServer | null | undefined): "invalid" | "banned" | "expired" | "invite" {
  if (!code || !data) return "invalid";
  if (data.is_banned) return "banned";
  if (data.is_expired) return "expired";
  return "invite";
}

/** Offers the page in the desktop app; the desktop client is that app, so it shows nothing there. */
export function OpenInAppBanner({ path }: { path: string }) {
  if (isDesktopHost()) return null;
  return (
    <div className="open-in-app-banner">
      <a href={`corvel:/${path}`}>
        <Trans>Open in the Corvel app</Trans>
      </a>
    </div>
  );
}

export default function InvitePage() {
  const { t } = useLingui();
  const navigate = useNavigate();
  const { inviteCode = "" } = useParams();
  const signedIn = useAuthState((s) => s.isAuthenticated);
  const [joining, setJoining] = useState(false);
  const [joinError, setJoinError] = useState<string | null>(null);
  const query = useQuery({
    queryKey: ["invite", inviteCode, signedIn],
    enabled: !!inviteCode,
    retry: false,
    queryFn: async () => (await apiFetch<{ server?: InviteServer }>(withQuery(API_ENDPOINTS.GET_SERVER_BY_INVITE, { invite_code: inviteCode }), { auth: "optional" })).server ?? null,
  });
  const returnPath = `/invite/${inviteCode}`;
  const failure = !inviteCode
    ? t`Invalid invite code`
    : query.error
      ? query.error instanceof Error && query.error.message && !BARE.test(query.error.message)
        ? query.error.message
        : t`Invalid or expired invite code`
      : null;
  const data = query.data;
  const state = invitePageState(inviteCode, failure ? null : data);

  if (inviteCode && query.isPending) {
    return (
      <AuthShell>
        <div className="invite-page" aria-busy="true">
          <p className="invite-page-kicker">
            <Trans>Loading invite…</Trans>
          </p>
        </div>
      </AuthShell>
    );
  }

  const shell = (body: React.ReactNode) => (
    <>
      <OpenInAppBanner path={returnPath} />
      <AuthShell>
        <div className="invite-page" data-invite-state={state}>
          {body}
        </div>
      </AuthShell>
    </>
  );

  if (state === "invalid") {
    return shell(
      <>
        <h1>
          <Trans>Invalid Invite</Trans>
        </h1>
        <p className="invite-page-error">{failure ?? t`This invite link is invalid or has expired.`}</p>
        {signedIn ? (
          <button type="button" className="invite-page-button" onClick={() => void navigate("/dashboard")}>
            <Trans>Go to Dashboard</Trans>
          </button>
        ) : (
          <button type="button" className="invite-page-button" onClick={() => void navigate("/register")}>
            <Trans>Create an Account</Trans>
          </button>
        )}
      </>,
    );
  }
  const server = data as InviteServer;
  const memberCount = server.member_count ?? server.memberCount ?? 0;
  const onlineCount = server.online_count ?? server.onlineCount;
  const icon = server.icon ?? server.iconUrl ?? null;
  const name = server.name ?? "";
  const back = (
    <button type="button" className="invite-page-button" onClick={() => void navigate("/dashboard")}>
      <Trans>Return to Dashboard</Trans>
    </button>
  );
  if (state === "banned") {
    return shell(
      <>
        <h1>
          <Trans>Access Denied</Trans>
        </h1>
        <p className="invite-page-error">
          <Trans>You are banned from this server.</Trans>
        </p>
        <p className="invite-page-kicker">
          <Trans>Contact the server administrators if you believe this is a mistake.</Trans>
        </p>
        {back}
      </>,
    );
  }
  if (state === "expired") {
    return shell(
      <>
        <div className="invite-page-counts">
          <span>{t`${memberCount} Members`}</span>
        </div>
        <h1>
          <Trans>Invite Expired</Trans>
        </h1>
        <p className="invite-page-error">
          <Trans>This invite link has expired.</Trans>
        </p>
        <p className="invite-page-kicker">
          <Trans>Please ask for a new invite link.</Trans>
        </p>
        {back}
      </>,
    );
  }

  const accept = async () => {
    if (server.is_member) return void navigate(`/servers/${encodeURIComponent(server.server_id)}`);
    if (!signedIn) {
      showToast(t`You must be logged in to join a server`, "info");
      return void navigate("/login", { state: { returnUrl: returnPath } });
    }
    setJoining(true);
    setJoinError(null);
    try {
      const r = await joinAndScreen(inviteCode, false, { description: server.description, icon, memberCount: memberCount + 1 });
      if (!r.success) {
        setJoinError(r.cause !== undefined ? formatJoinError(r.cause) : r.error || t`Couldn't join that server`);
        return;
      }
      showToast(t`You've joined the server!`, "success");
      void navigate(`/servers/${encodeURIComponent(r.serverId)}`);
    } finally {
      setJoining(false);
    }
  };
  const preview = () => {
    if (signedIn) return void navigate(`/servers/${encodeURIComponent(server.server_id)}?ispreview=true`);
    const address = `${PREVIEW_URL.replace(/\/$/, "")}/server/${encodeURIComponent(server.server_id)}`;
    if (isDesktopHost()) void openUrl(address).catch(() => undefined);
    else window.location.assign(address);
  };

  return shell(
    <>
      <p className="invite-page-kicker">
        <Trans>You've been invited to join</Trans>
      </p>
      {icon ? <img className="invite-page-icon" src={icon} alt="" /> : <span className="invite-page-icon">{name.trim().charAt(0).toUpperCase() || "?"}</span>}
      <h1>{name}</h1>
      <div className="invite-page-counts">
        {onlineCount !== undefined && <span>{t`${onlineCount} Online`}</span>}
        <span>{t`${memberCount} Members`}</span>
      </div>
      {server.description && <p className="invite-page-description">{server.description}</p>}
      {server.is_member && (
        <p className="invite-page-note">
          <Trans>You're already a member of this server</Trans>
        </p>
      )}
      {joinError && <p className="invite-page-error" role="alert">{joinError}</p>}
      <button type="button" className="invite-page-button invite-page-accept" disabled={joining} onClick={() => void accept()}>
        {server.is_member ? t`Go to Server` : signedIn ? t`Accept Invite` : t`Accept Invite & Sign In`}
      </button>
      {server.type === "public" && !server.is_member && (
        <button type="button" className="invite-page-link" onClick={preview}>
          <Trans>Preview server first</Trans>
        </button>
      )}
      {signedIn ? (
        <button type="button" className="invite-page-link" onClick={() => void navigate("/dashboard")}>
          <Trans>No Thanks</Trans>
        </button>
      ) : (
        <button type="button" className="invite-page-link" onClick={() => void navigate("/register", { state: { returnUrl: returnPath } })}>
          <Trans>New here? Create an account</Trans>
        </button>
      )}
    </>,
  );
}
