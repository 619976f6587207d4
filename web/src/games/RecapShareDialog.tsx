// "Share your match": where a finished match's recap goes, asked while a recap is pending.
import { useEffect, useMemo, useRef, useState } from "react";
import { Trans, useLingui } from "@lingui/react/macro";
import { toast } from "sonner";
import { apiErrorMessage } from "../core/api/apiError";
import { callAdapter } from "../calls";
import { Modal } from "../ui/dialogs";
import { checkPermission, fetchChannels, permissionState, usePermissionState, useServerStore } from "../servers";
import { useFriendStore, generatedAvatar, pictureUrl } from "../social";
import { FallbackPicture } from "../ui/FallbackPicture";
import { destinationKey, postRecap, rememberDestination, type RecapDestination } from "./recaps";
import { formatLength, iconUrl, steamArtUrl } from "./recapText";
import { integrationStore, useIntegrationStore, type MatchRecap, type PendingRecap } from "./integrationStore";
import { CheckIcon, CloseIcon, GameIcon } from "../ui/icons";
import "./recapCards.css";

/** Loads `src` once; false until it loaded, and for good when it failed. */
export function useImageLoads(src: string | null): boolean {
  const [ok, setOk] = useState<string | null>(null);
  useEffect(() => {
    if (!src) return;
    let live = true;
    const img = new Image();
    img.onload = () => live && setOk(src);
    img.src = src;
    return () => {
      live = false;
    };
  }, [src]);
  return !!src && ok === src;
}

export function ResultBadge({ result }: { result: string }) {
  const { t } = useLingui();
  const text = result === "win" ? t`Win` : result === "loss" ? t`Loss` : result === "tie" ? t`Draw` : null;
  return text ? (
    <span className={`recap-badge recap-badge-${result}`} data-result={result}>
      {text}
    </span>
  ) : null;
}

/** "You won on {map}." and its kin, the map in bold. */
export function OwnResultLine({ recap }: { recap: MatchRecap }) {
  const map = <strong>{recap.mapLabel}</strong>;
  if (recap.result === "win") return <Trans>You won on {map}.</Trans>;
  if (recap.result === "loss") return <Trans>You lost on {map}.</Trans>;
  if (recap.result === "tie") return <Trans>A draw on {map}.</Trans>;
  return <Trans>Your match on {map}.</Trans>;
}

export type Stat = { label: string; value: string };

export function useRecapStats(recap: MatchRecap, withLength: boolean): Stat[] {
  const { t } = useLingui();
  const stats: Stat[] = [
    { label: t`K / A / D`, value: [recap.kills, recap.assists, recap.deaths].join(" / ") },
    { label: t`Headshots`, value: `${recap.headshotPct}%` },
  ];
  if (recap.mvps > 0) stats.push({ label: t`MVPs`, value: String(recap.mvps) });
  if (withLength) stats.push({ label: t`Length`, value: formatLength(recap.durationSec) });
  return stats;
}

export function StatList({ stats }: { stats: Stat[] }) {
  return (
    <dl className="recap-stats">
      {stats.map((s) => (
        <div key={s.label} className="recap-stat">
          <dt>{s.label}</dt>
          <dd>{s.value}</dd>
        </div>
      ))}
    </dl>
  );
}

function Header({ pending, onClose, closable }: { pending: PendingRecap; onClose: () => void; closable: boolean }) {
  const { t } = useLingui();
  const { recap, game } = pending;
  const hero = steamArtUrl(game.steamAppId, "hero");
  const heroOk = useImageLoads(hero);
  const logo = steamArtUrl(game.steamAppId, "logo");
  const [logoFailed, setLogoFailed] = useState(false);
  const icon = iconUrl(game.appId, game.iconHash);
  const [iconFailed, setIconFailed] = useState(false);
  const stats = useRecapStats(recap, true);
  const score = `${recap.myScore}–${recap.theirScore}`;
  const close = (
    <button type="button" className="recap-close" aria-label={t`Close`} onClick={onClose} disabled={!closable}>
      <CloseIcon />
    </button>
  );
  if (hero && heroOk) {
    return (
      <div className="recap-hero" style={{ backgroundImage: `linear-gradient(to right, rgba(0,0,0,0.85), rgba(0,0,0,0.1)), url("${hero}")` }}>
        {close}
        <div className="recap-over">
          {t`Match over`} · {recap.modeLabel} <ResultBadge result={recap.result} />
        </div>
        {logo && !logoFailed ? <img className="recap-logo" src={logo} alt={game.name} onError={() => setLogoFailed(true)} /> : <h2 className="recap-game">{game.name}</h2>}
        <div className="recap-score">{score}</div>
        <p className="recap-line">
          <OwnResultLine recap={recap} />
        </p>
        <StatList stats={stats} />
      </div>
    );
  }
  return (
    <div className="recap-tile">
      {icon && !iconFailed ? <img className="recap-icon" src={icon} alt="" onError={() => setIconFailed(true)} /> : <span className="recap-icon recap-placeholder"><GameIcon /></span>}
      <div className="recap-tile-text">
        <div className="recap-tile-title">
          {game.name} · {recap.modeLabel} <ResultBadge result={recap.result} />
        </div>
        <div className="recap-tile-score">
          {score} · {recap.mapLabel}
        </div>
        <p className="recap-line">
          <OwnResultLine recap={recap} />
        </p>
        <div className="recap-tile-stats">{stats.map((s) => `${s.label} ${s.value}`).join(" · ")}</div>
      </div>
      {close}
    </div>
  );
}

const matches = (name: string, q: string) => name.toLowerCase().includes(q);

function Picker({ chosen, onChoose, disabled }: { chosen: RecapDestination | null; onChoose: (d: RecapDestination) => void; disabled: boolean }) {
  const { t } = useLingui();
  const [query, setQuery] = useState("");
  const [openServer, setOpenServer] = useState<string | null>(null);
  const search = useRef<HTMLInputElement>(null);
  const conversations = useFriendStore((s) => s.conversations);
  const servers = useServerStore((s) => s.servers);
  const serverChannels = useServerStore((s) => s.serverChannels);
  usePermissionState((s) => s._permCacheVersion);
  const q = query.trim().toLowerCase();

  useEffect(() => search.current?.focus(), [openServer]);

  const dms = useMemo(() => {
    const list = [...conversations]
      .sort((a, b) => (Date.parse(b.lastMessageAt ?? "") || 0) - (Date.parse(a.lastMessageAt ?? "") || 0))
      .map((c) => ({ c, name: c.otherUser?.name || c.otherUser?.username || t`Someone` }))
      .filter((x) => !q || matches(x.name, q));
    return q ? list : list.slice(0, 5);
  }, [conversations, q, t]);

  const callServer = callAdapter.callLocation()?.serverId ?? null;
  const serverList = useMemo(() => {
    const list = servers.filter((s) => !q || matches(s.name ?? "", q));
    const i = list.findIndex((s) => s.id === callServer);
    if (i > 0) list.unshift(...list.splice(i, 1));
    return list;
  }, [servers, q, callServer]);

  const open = openServer ? servers.find((s) => s.id === openServer) : null;
  const enter = (id: string) => {
    setOpenServer(id);
    setQuery("");
    void fetchChannels(id).catch(() => {});
  };

  if (open) {
    const loaded = serverChannels[open.id];
    const perms = permissionState.getState().userPermissions[open.id];
    const channels = (loaded ?? [])
      .filter((c) => c.type === "text")
      .filter((c) => !perms || checkPermission(open.id, "SEND_MESSAGES", c.id))
      .filter((c) => !q || matches(c.name ?? "", q));
    const serverName = open.name ?? "";
    return (
      <div className="recap-picker">
        <div className="recap-picker-bar">
          <button type="button" className="recap-back" onClick={() => (setOpenServer(null), setQuery(""))}>
            {t`Back`}
          </button>
          <span className="recap-picker-label">{t`Share to a channel in ${serverName}`}</span>
          <input ref={search} className="recap-search" value={query} onChange={(e) => setQuery(e.target.value)} placeholder={t`Search channels`} aria-label={t`Search channels`} />
        </div>
        {channels.length === 0 ? (
          <p className="recap-empty">{!loaded ? t`Loading channels…` : q ? t`No channels match that.` : t`No text channels you can post in here.`}</p>
        ) : (
          <ul className="recap-options" role="listbox" aria-label={t`Share to`}>
            {channels.map((c) => {
              const d: RecapDestination = { kind: "channel", serverId: open.id, channelId: c.id, label: c.name ?? "", serverName };
              const on = !!chosen && destinationKey(chosen) === destinationKey(d);
              return (
                <li key={c.id} role="option" aria-selected={on} aria-disabled={disabled} className="recap-option" onClick={() => {
                  if (disabled) return;
                  onChoose(d);
                  setOpenServer(null);
                  setQuery("");
                }}>
                  #{c.name}
                </li>
              );
            })}
          </ul>
        )}
      </div>
    );
  }

  return (
    <div className="recap-picker">
      <div className="recap-picker-bar">
        <span className="recap-picker-label">{t`Share to`}</span>
        <input ref={search} className="recap-search" value={query} onChange={(e) => setQuery(e.target.value)} placeholder={t`Search friends and servers`} aria-label={t`Search friends and servers`} />
      </div>
      {dms.length === 0 && serverList.length === 0 ? (
        <p className="recap-empty">{q ? t`Nothing matches that.` : t`Start a DM or join a server, and recaps can go there.`}</p>
      ) : (
        <div role="listbox" aria-label={t`Share to`} className="recap-options">
          {dms.length > 0 && (
            <div role="group" aria-label={t`Direct messages`}>
              <div className="recap-group">{t`Direct messages`}</div>
              {dms.map(({ c, name }) => {
                const d: RecapDestination = { kind: "dm", userId: c.otherUserId, label: name, avatarUrl: c.otherUser?.avatarUrl || null };
                const on = !!chosen && destinationKey(chosen) === destinationKey(d);
                return (
                  <div key={c.otherUserId} role="option" aria-selected={on} aria-disabled={disabled} className="recap-option" onClick={() => !disabled && onChoose(d)}>
                    <FallbackPicture
                      className="recap-option-avatar"
                      src={pictureUrl(d.avatarUrl)}
                      fallback={<img className="recap-option-avatar" src={generatedAvatar(c.otherUserId)} alt="" />}
                    />
                    <span>{name}</span>
                    {on && <span className="recap-check"><CheckIcon /></span>}
                  </div>
                );
              })}
            </div>
          )}
          {serverList.length > 0 && (
            <div role="group" aria-label={t`Servers`}>
              <div className="recap-group">{t`Servers`}</div>
              {serverList.map((s) => {
                const here = chosen?.kind === "channel" && chosen.serverId === s.id ? chosen : null;
                return (
                  <div key={s.id} role="option" aria-selected={!!here} aria-disabled={disabled} className="recap-option" onClick={() => !disabled && enter(s.id)}>
                    <span className="recap-option-text">
                      <span>{s.name}</span>
                      {here && <span className="recap-option-sub">#{here.label}</span>}
                    </span>
                    {here && <span className="recap-check"><CheckIcon /></span>}
                  </div>
                );
              })}
            </div>
          )}
        </div>
      )}
    </div>
  );
}

function ShareDialog({ pending }: { pending: PendingRecap }) {
  const { t } = useLingui();
  const [chosen, setChosen] = useState<RecapDestination | null>(null);
  const [always, setAlways] = useState(true);
  const [sending, setSending] = useState(false);
  const discard = () => {
    if (sending) return;
    if (integrationStore.getState().pendingRecap === pending) integrationStore.setState({ pendingRecap: null });
  };
  const share = async () => {
    if (!chosen || sending) return;
    setSending(true);
    try {
      await postRecap(chosen, { recap: { ...pending.recap }, game: { ...pending.game } });
    } catch (e) {
      setSending(false);
      toast.error(apiErrorMessage(e, t`Couldn't share your match.`));
      return;
    }
    rememberDestination(pending.integrationId, always ? chosen : null);
    toast.success(t`Match shared`);
    if (integrationStore.getState().pendingRecap === pending) integrationStore.setState({ pendingRecap: null });
  };
  return (
    <Modal
      isOpen
      onClose={discard}
      aria-label={t`Share your match`}
      size="lg"
      dismissable={!sending}
      bare
      className="recap-share"
      footer={
        <div className="recap-footer">
          <label className="recap-always">
            <input type="checkbox" checked={always} onChange={(e) => setAlways(e.target.checked)} disabled={sending} />
            {t`Always share here`}
          </label>
          <button type="button" className="recap-not-now" onClick={discard} disabled={sending}>
            {t`Not this time`}
          </button>
          <button type="button" className="recap-share-button" onClick={() => void share()} disabled={!chosen || sending}>
            {sending ? t`Sharing…` : t`Share`}
          </button>
        </div>
      }
    >
      <Header pending={pending} onClose={discard} closable={!sending} />
      <Picker chosen={chosen} onChoose={setChosen} disabled={sending} />
    </Modal>
  );
}

/** Mounted for a signed-in user: a fresh dialog for every pending recap. */
export function RecapShareHost() {
  const pending = useIntegrationStore((s) => s.pendingRecap);
  const ids = useRef(new WeakMap<PendingRecap, number>());
  const next = useRef(0);
  if (!pending) return null;
  if (!ids.current.has(pending)) ids.current.set(pending, ++next.current);
  return <ShareDialog key={ids.current.get(pending)} pending={pending} />;
}
