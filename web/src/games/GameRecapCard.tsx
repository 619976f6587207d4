// The match recap card: the result, the score and the stats of someone's finished match.
import { useState } from "react";
import { Trans, useLingui } from "@lingui/react/macro";
import { useAuthState } from "../core/session/authState";
import { isDesktopHost } from "../host";
import { launchGame, type GameCardProps } from "./PlayInviteCard";
import { OwnResultLine, ResultBadge, StatList, useImageLoads, useRecapStats } from "./RecapShareDialog";
import { iconUrl, steamArtUrl, usableSteamAppId } from "./recapText";
import type { MatchRecap } from "./integrationStore";
import { GameIcon } from "../ui/icons";
import "./recapCards.css";

const text = (v: unknown) => (typeof v === "string" ? v : "");
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

function readRecap(v: unknown): MatchRecap | null {
  if (!v || typeof v !== "object") return null;
  const r = v as Record<string, unknown>;
  return {
    ...r,
    map: text(r.map),
    mapLabel: text(r.mapLabel),
    mode: text(r.mode),
    modeLabel: text(r.modeLabel),
    team: text(r.team),
    result: (["win", "loss", "tie"].includes(r.result as string) ? r.result : "unknown") as MatchRecap["result"],
    myScore: num(r.myScore),
    theirScore: num(r.theirScore),
    kills: num(r.kills),
    assists: num(r.assists),
    deaths: num(r.deaths),
    mvps: num(r.mvps),
    score: num(r.score),
    headshotPct: num(r.headshotPct),
    rounds: num(r.rounds),
    durationSec: num(r.durationSec),
  };
}

function OtherResultLine({ recap, player }: { recap: MatchRecap; player: string }) {
  const map = <strong>{recap.mapLabel}</strong>;
  const who = <strong>{player}</strong>;
  if (recap.result === "win") return <Trans>{who} won on {map}.</Trans>;
  if (recap.result === "loss") return <Trans>{who} lost on {map}.</Trans>;
  if (recap.result === "tie") return <Trans>{who} drew on {map}.</Trans>;
  return <Trans>{who}'s match on {map}.</Trans>;
}

function RecapBody({ embed, recap }: { embed: Record<string, unknown>; recap: MatchRecap }) {
  const { t } = useLingui();
  const me = useAuthState((s) => s.user?.id ?? null);
  const mine = !!me && text(embed.inviterId) === me;
  const player = text(embed.inviterName) || t`Someone`;
  const gameName = text(embed.gameName) || t`a game`;
  const steamAppId = usableSteamAppId(embed.steamAppId);
  const stats = useRecapStats(recap, false);
  const mode = recap.modeLabel;
  const hero = steamArtUrl(steamAppId, "hero");
  const heroOk = useImageLoads(hero);
  const icon = iconUrl(embed.appId, embed.iconHash);
  const [iconFailed, setIconFailed] = useState(false);
  const failedLaunch = (name: string) => t`Couldn't start ${name} through Steam.`;
  const content = (
    <div className="recap-card-body">
      <div className="recap-card-top">
        {t`Match recap`} <ResultBadge result={recap.result} />
      </div>
      <div className="recap-card-score">
        {recap.myScore}–{recap.theirScore}
      </div>
      <p className="recap-line">{mine ? <OwnResultLine recap={recap} /> : <OtherResultLine recap={recap} player={player} />}</p>
      <StatList stats={stats} />
      <div className="recap-card-footer">
        <span>{t`${gameName} · ${mode} · from their game`}</span>
        {!mine && isDesktopHost() && steamAppId && (
          <button type="button" className="recap-play" onClick={() => void launchGame(steamAppId, gameName, failedLaunch)}>
            {t`Play`}
          </button>
        )}
      </div>
    </div>
  );
  if (hero && heroOk) {
    return (
      <div className="recap-card recap-card-hero" data-card="game_recap">
        <div className="recap-card-image" style={{ backgroundImage: `url("${hero}")` }} />
        {content}
      </div>
    );
  }
  return (
    <div className="recap-card recap-card-plain" data-card="game_recap">
      {icon && !iconFailed ? <img className="recap-card-icon" src={icon} alt="" onError={() => setIconFailed(true)} /> : <span className="recap-card-icon recap-placeholder" aria-hidden="true"><GameIcon /></span>}
      {content}
    </div>
  );
}

export function GameRecapCard({ embed }: GameCardProps) {
  const recap = readRecap(embed.recap);
  return recap ? <RecapBody embed={embed} recap={recap} /> : null;
}
