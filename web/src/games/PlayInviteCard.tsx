// The play invite card: who asks people into which game, whether the invite still holds, who
// is in, and the buttons to join and to start the game.
import { useEffect, useState } from "react";
import { Trans, useLingui } from "@lingui/react/macro";
import { toast } from "sonner";
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { apiErrorMessage } from "../core/api/apiError";
import { useAuthState } from "../core/session/authState";
import { isDesktopHost } from "../host";
import { launchSteamApp } from "../host/commands";
import { pictureUrl, usePresence } from "../social";
import { FallbackPicture } from "../ui/FallbackPicture";
import { useImageLoads } from "./RecapShareDialog";
import { coverUrl, elapsedSince, iconUrl, inviteFresh, steamArtUrl, stillPlaying, usableSteamAppId } from "./recapText";
import { CheckIcon, GameIcon } from "../ui/icons";
import "./recapCards.css";

type Joined = { id: string; name: string; avatarUrl: string | null };

const text = (v: unknown) => (typeof v === "string" ? v : "");

function readJoined(v: unknown): Joined[] {
  if (!Array.isArray(v)) return [];
  return v
    .filter((x): x is Record<string, unknown> => !!x && typeof x === "object" && typeof (x as Record<string, unknown>).id === "string")
    .map((x) => ({ id: x.id as string, name: text(x.name), avatarUrl: text(x.avatarUrl) || null }));
}

/** Starts the game through Steam; a failure says so. */
export async function launchGame(steamAppId: string, gameName: string, failed: (name: string) => string): Promise<void> {
  try {
    await launchSteamApp(steamAppId);
  } catch {
    toast.error(failed(gameName));
  }
}

function SideImage({ sources }: { sources: (string | null)[] }) {
  const list = sources.filter((s): s is string => !!s);
  const [index, setIndex] = useState(0);
  const src = list[index];
  if (!src) return <span className="invite-side invite-placeholder" aria-hidden="true"><GameIcon /></span>;
  return <img className="invite-side" src={src} alt="" onError={() => setIndex((i) => i + 1)} />;
}

function Avatars({ joined }: { joined: Joined[] }) {
  const { t } = useLingui();
  if (joined.length === 0) return null;
  const shown = joined.slice(0, 5);
  const count = joined.length;
  const beyond = count - 5;
  return (
    <div className="invite-joined">
      <div className="invite-avatars">
        {shown.map((j) => (
          <FallbackPicture
            key={j.id}
            className="invite-avatar"
            src={pictureUrl(j.avatarUrl)}
            alt={j.name}
            title={j.name}
            tip={j.name}
            fallback={
              <span className="invite-avatar invite-initial" title={j.name} data-tip={j.name}>
                {(j.name.charAt(0) || "?").toUpperCase()}
              </span>
            }
          />
        ))}
      </div>
      <span className="invite-count">{count > 5 ? t`+${beyond} · ${count} in` : t`${count} in`}</span>
    </div>
  );
}

export type GameCardProps = { embed: Record<string, unknown>; messageId: string };

export function PlayInviteCard({ embed, messageId }: GameCardProps) {
  const { t } = useLingui();
  const me = useAuthState((s) => s.user?.id ?? null);
  const gameName = text(embed.gameName) || t`a game`;
  const inviterName = text(embed.inviterName) || t`Someone`;
  const inviterId = text(embed.inviterId);
  const appId = text(embed.appId);
  const steamAppId = usableSteamAppId(embed.steamAppId);
  const joined = readJoined(embed.joined);
  const presence = usePresence(inviterId || null);
  const [now, setNow] = useState(() => Date.now());
  const live = inviteFresh(embed.timestamp, now) && stillPlaying(presence, appId);

  // While live, once a minute: the invite ends by itself.
  useEffect(() => {
    if (!live) return;
    const id = setInterval(() => setNow(Date.now()), 60_000);
    return () => clearInterval(id);
  }, [live]);

  const serverIn = !!me && joined.some((j) => j.id === me);
  const [shownIn, setShownIn] = useState(serverIn);
  const [busy, setBusy] = useState(false);
  useEffect(() => setShownIn(serverIn), [serverIn]);

  const mine = !!me && inviterId === me;
  const failedLaunch = (name: string) => t`Couldn't start ${name} through Steam.`;

  const toggle = async () => {
    const was = shownIn;
    setShownIn(!was);
    setBusy(true);
    try {
      await apiFetch(`${API_ENDPOINTS.BASE_URL}/api/play-invites/${encodeURIComponent(messageId)}/join`, { method: "POST" });
      if (!was && isDesktopHost() && steamAppId) void launchSteamApp(steamAppId).catch(() => {});
    } catch (e) {
      setShownIn(was);
      toast.error(apiErrorMessage(e, t`Couldn't update the invite.`));
    } finally {
      setBusy(false);
    }
  };

  const elapsed = live ? elapsedSince(presence?.activityStartedAt, now) : null;
  const elapsedText =
    !elapsed ? null
    : elapsed.kind === "just" ? t`just started`
    : elapsed.kind === "min" ? t`${elapsed.mins} min`
    : t`${elapsed.h} h ${elapsed.m} min`;
  const top = live ? (elapsedText ? t`Playing now · ${elapsedText}` : t`Playing now`) : t`Invite ended`;
  const name = <strong>{inviterName}</strong>;
  const second = mine ? (joined.length ? t`You asked people in.` : t`You asked people in. Nobody yet.`) : live ? <Trans>{name} wants you in.</Trans> : <Trans>{name} was playing.</Trans>;

  const buttons = live && (
    <div className="invite-buttons">
      {!mine && (
        <button type="button" className="invite-join" aria-pressed={shownIn} disabled={busy} onClick={() => void toggle()}>
          {busy && <span className="invite-spinner" aria-hidden="true" />}
          {shownIn ? (
            <>
              <CheckIcon /> {t`You're in`}
            </>
          ) : (
            t`I'm in`
          )}
        </button>
      )}
      {isDesktopHost() && steamAppId && (
        <button type="button" className="invite-launch" onClick={() => void launchGame(steamAppId, gameName, failedLaunch)}>
          {t`Launch`}
        </button>
      )}
    </div>
  );
  const lines = (
    <>
      <div className="invite-top" data-live={live}>
        {live && <span className="invite-dot" aria-hidden="true" />}
        {top}
      </div>
      <p className="invite-second">{second}</p>
    </>
  );

  const hero = steamArtUrl(steamAppId, "hero");
  const heroOk = useImageLoads(hero);
  const logo = steamArtUrl(steamAppId, "logo");
  const [logoFailed, setLogoFailed] = useState(false);

  if (hero && heroOk) {
    return (
      <div className="invite-card invite-hero" data-card="play_invite" data-live={live}>
        <div className="invite-hero-image" style={{ backgroundImage: `url("${hero}")` }} data-dim={!live} />
        <div className="invite-hero-body">
          {logo && !logoFailed ? <img className="invite-logo" src={logo} alt={gameName} onError={() => setLogoFailed(true)} /> : <h3 className="invite-game">{gameName}</h3>}
          {lines}
          {buttons}
          <Avatars joined={joined} />
        </div>
      </div>
    );
  }
  return (
    <div className="invite-card invite-plain" data-card="play_invite" data-live={live}>
      <SideImage key={[coverUrl(appId, embed.coverHash), steamArtUrl(steamAppId, "header"), iconUrl(appId, embed.iconHash)].join("|")} sources={[coverUrl(appId, embed.coverHash), steamArtUrl(steamAppId, "header"), iconUrl(appId, embed.iconHash)]} />
      <div className="invite-plain-body">
        <h3 className="invite-game">{gameName}</h3>
        {lines}
        {buttons}
        <Avatars joined={joined} />
      </div>
    </div>
  );
}
