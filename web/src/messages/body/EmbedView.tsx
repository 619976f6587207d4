// Link previews and cards: one card per embed, by type; unknown types draw as rich.
import { useEffect, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { useLingui } from "@lingui/react/macro";
import { apiFetch } from "../../core/api/apiFetch";
import { backendPath } from "../../core/api/endpoints";
import { authState } from "../../core/session/authState";
import { navigateTo } from "../../servers";
import { showErrorToast } from "../../ui/dialogs";
import { ExternalLink } from "../../ui/overlays";
import { MarkdownRenderer } from "../markup";
import { AudioPlayer } from "./AttachmentView";
import { bodyHooks, embedCardFor, type GameSession } from "./bodyHooks";
import type { Embed } from "./bodyRules";
import { PLAYER_SANDBOX, parsePlayerLink, playerFrameUrl } from "./videoPlayers";
import { candidateUrls, hostWithoutWww, safeHttpUrl } from "./urls";
import { PlayIcon } from "../../ui/icons";

type Media = { url?: unknown; proxy_url?: unknown; width?: unknown; height?: unknown };

const obj = (v: unknown): Record<string, unknown> | null => (v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null);
const str = (v: unknown): string => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");
const media = (v: unknown): Media | null => obj(v) as Media | null;
const mediaUrls = (m: Media | null) => (m ? candidateUrls(m.proxy_url, m.url) : []);

function colorBar(c: unknown): CSSProperties | undefined {
  if (typeof c === "number" && Number.isFinite(c) && c >= 0) return { borderLeftColor: `#${Math.floor(c).toString(16).padStart(6, "0").slice(-6)}` };
  if (typeof c === "string" && /^#[0-9a-f]{3,8}$/i.test(c)) return { borderLeftColor: c };
  return undefined;
}

/** Tries each address in turn; disappears once all failed. */
export function EmbedImage({ urls, alt = "", className, style, onClick }: { urls: string[]; alt?: string; className?: string; style?: CSSProperties; onClick?: () => void }) {
  const [at, setAt] = useState(0);
  const key = urls.join(" ");
  useEffect(() => setAt(0), [key]);
  if (at >= urls.length) return null;
  return <img className={className} src={urls[at]} alt={alt} style={style} loading="lazy" onError={() => setAt((n) => n + 1)} onClick={onClick} />;
}

function Link({ href, children, className }: { href: string | null; children: ReactNode; className?: string }) {
  if (!href) return <span className={className}>{children}</span>;
  return (
    <ExternalLink className={className} href={href}>
      {children}
    </ExternalLink>
  );
}

function Provider({ e }: { e: Embed }) {
  const p = obj(e.provider);
  const url = safeHttpUrl(e.url);
  const name = str(p?.name) || (url ? hostWithoutWww(url) : "");
  if (!name) return null;
  return <Link className="embed-provider" href={safeHttpUrl(p?.url)}>{name}</Link>;
}

function Title({ e, lines }: { e: Embed; lines?: number }) {
  const url = safeHttpUrl(e.url);
  const title = str(e.title);
  if (!title && !url) return null;
  return (
    <Link className={`embed-title${lines ? ` clamp-${lines}` : ""}`} href={url}>
      {title ? <MarkdownRenderer content={title} surface="inline" /> : url}
    </Link>
  );
}

function Description({ e, lines }: { e: Embed; lines: number }) {
  const d = str(e.description);
  if (!d) return null;
  return <MarkdownRenderer className={`embed-description clamp-${lines}`} content={d} surface="embed" />;
}

function safeDate(v: unknown, locale: string): string {
  const d = new Date(typeof v === "number" ? v : str(v));
  if (Number.isNaN(d.getTime())) return "";
  try {
    return d.toLocaleDateString(locale);
  } catch {
    return "";
  }
}

function RichEmbed({ e }: { e: Embed }) {
  const { i18n } = useLingui();
  const author = obj(e.author);
  const footer = obj(e.footer);
  const fields = Array.isArray(e.fields) ? e.fields.map(obj).filter((f): f is Record<string, unknown> => !!f) : [];
  const image = mediaUrls(media(e.image));
  const thumb = mediaUrls(media(e.thumbnail));
  const video = media(e.video);
  const hasMedia = image.length > 0 || thumb.length > 0 || !!video;
  const date = e.timestamp ? safeDate(e.timestamp, i18n.locale) : "";
  return (
    <>
      <div className="embed-rich-body">
        <div className="embed-rich-text">
          <Provider e={e} />
          {author && str(author.name) && (
            <div className="embed-author">
              <EmbedImage className="embed-author-icon" urls={candidateUrls(author.proxy_icon_url, author.icon_url)} />
              <Link href={safeHttpUrl(author.url)}>{str(author.name)}</Link>
            </div>
          )}
          <Title e={e} />
          <Description e={e} lines={hasMedia ? 2 : 6} />
          {fields.length > 0 && (
            <div className={`embed-fields ${fields.some((f) => f.inline === true) ? "cols-3" : "cols-1"}`}>
              {fields.map((f, i) => (
                <div className="embed-field" key={i}>
                  <MarkdownRenderer className="embed-field-name" content={str(f.name)} surface="inline" />
                  <MarkdownRenderer className="embed-field-value" content={str(f.value)} surface="embed" />
                </div>
              ))}
            </div>
          )}
        </div>
        {image.length === 0 && thumb.length > 0 && <EmbedImage className="embed-thumbnail" urls={thumb} />}
      </div>
      {image.length > 0 && <EmbedImage className="embed-image" urls={image} />}
      {video && <VideoPlayer e={e} video={video} />}
      {footer && (str(footer.text) || date) && (
        <div className="embed-footer">
          <EmbedImage className="embed-footer-icon" urls={candidateUrls(footer.proxy_icon_url, footer.icon_url)} />
          <span>{[str(footer.text), date].filter(Boolean).join(" • ")}</span>
        </div>
      )}
    </>
  );
}

function ImageEmbed({ e }: { e: Embed }) {
  const [large, setLarge] = useState(false);
  const urls = [...mediaUrls(media(e.image)), ...mediaUrls(media(e.thumbnail)), ...candidateUrls(e.url)];
  return <EmbedImage className={`embed-image${large ? " large" : ""}`} urls={[...new Set(urls)]} onClick={() => setLarge((v) => !v)} />;
}

/** The embeddable players load only once pressed, in a sandboxed frame built from the video id. */
function VideoPlayer({ e, video }: { e: Embed; video: Media | null }) {
  const { t } = useLingui();
  const [playing, setPlaying] = useState(false);
  const pageUrl = safeHttpUrl(e.url);
  const videoUrl = safeHttpUrl(video?.url);
  const link = parsePlayerLink(pageUrl ?? "") ?? parsePlayerLink(videoUrl ?? "");
  const thumb = mediaUrls(media(e.thumbnail));
  if (link) {
    if (playing) {
      return (
        <iframe
          className="embed-player"
          src={playerFrameUrl(link, typeof location !== "undefined" ? location.hostname : "")}
          sandbox={PLAYER_SANDBOX}
          allow="autoplay; fullscreen; encrypted-media"
          allowFullScreen
          title={str(e.title) || t`Video`}
        />
      );
    }
    return (
      <button type="button" className="embed-video-cover" onClick={() => setPlaying(true)} aria-label={t`Play`}>
        <EmbedImage urls={thumb} />
        <span className="embed-play" aria-hidden="true">
          <PlayIcon />
        </span>
      </button>
    );
  }
  const sources = mediaUrls(video);
  if (sources.length > 0) return <NativeVideo urls={sources} />;
  if (thumb.length > 0)
    return (
      <Link className="embed-video-thumb" href={pageUrl}>
        <EmbedImage urls={thumb} />
      </Link>
    );
  return null;
}

function NativeVideo({ urls }: { urls: string[] }) {
  const [at, setAt] = useState(0);
  if (at >= urls.length) return null;
  return <video className="embed-video" src={urls[at]} controls preload="metadata" onError={() => setAt((n) => n + 1)} />;
}

function VideoEmbed({ e }: { e: Embed }) {
  const url = safeHttpUrl(e.url);
  return (
    <>
      <Provider e={e} />
      {str(e.title) && <Title e={e} />}
      <Description e={e} lines={2} />
      <VideoPlayer e={e} video={media(e.video)} />
      {url && <Link className="embed-url" href={url}>{url}</Link>}
    </>
  );
}

/** A looping muted clip that plays only while near the visible area. */
function GifvEmbed({ e }: { e: Embed }) {
  const ref = useRef<HTMLVideoElement>(null);
  const url = safeHttpUrl(e.url);
  const gif = !!url && /\.gif$/i.test(new URL(url).pathname);
  const sources = mediaUrls(media(e.video));
  const [at, setAt] = useState(0);
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof IntersectionObserver === "undefined") return;
    const io = new IntersectionObserver(
      ([entry]) => {
        if (entry?.isIntersecting) void el.play().catch(() => {});
        else el.pause();
      },
      { rootMargin: "200px" },
    );
    io.observe(el);
    return () => io.disconnect();
  }, [at]);
  if (gif) return <EmbedImage className="embed-image" urls={[...mediaUrls(media(e.image)), ...mediaUrls(media(e.thumbnail)), url]} />;
  const list = sources.length ? sources : url ? [url] : [];
  if (at >= list.length) return null;
  return <video ref={ref} className="embed-gifv" src={list[at]} muted loop playsInline preload="metadata" onError={() => setAt((n) => n + 1)} />;
}

function lastSegment(url: string): string {
  const raw = new URL(url).pathname.split("/").filter(Boolean).pop() ?? "";
  try {
    return decodeURIComponent(raw);
  } catch {
    return raw;
  }
}

function AudioEmbed({ e }: { e: Embed }) {
  const url = safeHttpUrl(e.url);
  const sources = mediaUrls(media(e.audio));
  const last = url ? lastSegment(url) : "";
  const dot = last.lastIndexOf(".");
  const name = (
    <Link className="embed-audio-name" href={url}>
      {dot > 0 ? (
        <>
          {last.slice(0, dot)}
          <span className="muted">{last.slice(dot)}</span>
        </>
      ) : (
        last || str(e.title)
      )}
    </Link>
  );
  return (
    <>
      <Provider e={e} />
      <AudioPlayer url={sources[0] ?? url} name={last}>
        {name}
      </AudioPlayer>
    </>
  );
}

function ArticleEmbed({ e }: { e: Embed }) {
  const image = mediaUrls(media(e.image));
  const thumb = mediaUrls(media(e.thumbnail));
  return (
    <>
      <div className="embed-rich-body">
        <div className="embed-rich-text">
          <Provider e={e} />
          <Title e={e} lines={2} />
          <Description e={e} lines={2} />
        </div>
        {image.length === 0 && thumb.length > 0 && <EmbedImage className="embed-thumbnail" urls={thumb} />}
      </div>
      {image.length > 0 && <EmbedImage className="embed-image" urls={image} />}
    </>
  );
}

function GameInviteEmbed({ e }: { e: Embed }) {
  const { t } = useLingui();
  const [joining, setJoining] = useState(false);
  const me = authState.getState().user?.id;
  const inviterId = str(e.inviterId);
  const inviter = str(e.inviterName) || t`Someone`;
  const mine = !!me && me === inviterId;
  const join = async () => {
    setJoining(true);
    try {
      const res = await apiFetch<Record<string, unknown>>(backendPath("games", "sessions"), {
        method: "POST",
        body: { gameId: e.gameId, dmChannelId: inviterId, solo: false },
      });
      const session = (obj(res?.session) ?? res) as GameSession;
      if (!res || res.success === false) throw new Error("refused");
      bodyHooks.openGamePlayer(session, inviterId);
    } catch {
      showErrorToast(t`Couldn't join the game`);
    } finally {
      setJoining(false);
    }
  };
  return (
    <div className="game-card game-invite">
      <EmbedImage className="game-cover" urls={candidateUrls(e.coverUrl)} />
      <div className="game-card-row">
        <EmbedImage className="game-icon" urls={candidateUrls(e.iconUrl)} />
        <div className="game-card-text">
          <span className="game-card-tag">{t`Game invite`}</span>
          <strong>{str(e.gameName) || t`Game`}</strong>
          <span>{mine ? t`You started a game` : t`${inviter} invited you to play`}</span>
        </div>
        {!mine && (
          <button type="button" className="game-join" disabled={joining} onClick={() => void join()}>
            {t`Join`}
          </button>
        )}
      </div>
    </div>
  );
}

function GameResultEmbed({ e }: { e: Embed }) {
  const { t } = useLingui();
  return (
    <div className="game-card game-result">
      <div className="game-card-row">
        <EmbedImage className="game-icon" urls={candidateUrls(e.iconUrl)} />
        <strong>{str(e.gameName) || t`Game`}</strong>
      </div>
      <p className="game-result-text">{str(e.text)}</p>
    </div>
  );
}

type Player = { id: string; name: string; avatar: string[] };
const player = (v: unknown): Player | null => {
  const o = obj(v);
  if (o) return { id: str(o.id ?? o.userId), name: str(o.name ?? o.username ?? o.displayName), avatar: candidateUrls(o.avatarUrl ?? o.avatar) };
  return typeof v === "string" && v ? { id: v, name: v, avatar: [] } : null;
};

function Avatar({ p }: { p: Player }) {
  const [failed, setFailed] = useState(false);
  return p.avatar.length && !failed ? (
    <img className="game-avatar" src={p.avatar[0]} alt="" onError={() => setFailed(true)} />
  ) : (
    <span className="game-avatar initials">{(p.name.trim()[0] ?? "?").toUpperCase()}</span>
  );
}

function GameScoreEmbed({ e }: { e: Embed }) {
  const { t } = useLingui();
  const winner = e.outcome === "draw" ? null : player(e.winner);
  const players = (Array.isArray(e.players) ? e.players : []).map(player).filter((p): p is Player => !!p);
  return (
    <div className="game-card game-score">
      <div className="game-card-row">
        <EmbedImage className="game-icon" urls={candidateUrls(e.iconUrl)} />
        <strong>{str(e.gameName) || t`Game`}</strong>
      </div>
      {winner ? (
        <div className="game-winner">
          <span className="game-card-tag">{t`Winner`}</span>
          <Avatar p={winner} />
          <span>{winner.name}</span>
        </div>
      ) : (
        <div className="game-winner">{t`It's a draw`}</div>
      )}
      {players.length > 0 && (
        <div className="game-players">
          <span className="game-card-tag">{t`Players`}</span>
          <span className="game-player-avatars">
            {players.slice(0, 6).map((p, i) => (
              <Avatar key={`${p.id}:${i}`} p={p} />
            ))}
          </span>
          <span>{players.map((p) => p.name).join(", ")}</span>
        </div>
      )}
    </div>
  );
}

const CHANNEL_PATH = /^\/servers\/[A-Za-z0-9_-]+\/channels\/[A-Za-z0-9_-]+$/;

/** The channel path of a lounge link: a bare path, or a link to this page's own origin. */
export function loungePath(url: unknown): string | null {
  const s = str(url).trim();
  if (CHANNEL_PATH.test(s)) return s;
  try {
    const u = new URL(s);
    return typeof location !== "undefined" && u.origin === location.origin && CHANNEL_PATH.test(u.pathname) ? u.pathname : null;
  } catch {
    return null;
  }
}

function LoungeInviteEmbed({ e }: { e: Embed }) {
  const { t } = useLingui();
  const path = loungePath(e.url);
  return (
    <div className="game-card game-lounge">
      <div className="game-card-row">
        <strong>#{str(e.gameName) || "game-lounge"}</strong>
        <span className="game-card-tag">{t`Game lounge`}</span>
      </div>
      <p>{t`Jump in and play together.`}</p>
      {path && (
        <button type="button" className="game-join" onClick={() => navigateTo(path)}>
          {t`Join`}
        </button>
      )}
    </div>
  );
}

const CARD_TYPES = new Set(["game_invite", "game_result", "game_score", "game_lounge_invite"]);

export function EmbedView({ embed: e, messageId }: { embed: Embed; messageId: string }) {
  const type = str(e.type);
  if (type === "play_invite" || type === "game_recap") {
    const Card = embedCardFor(type);
    return Card ? <Card embed={e} messageId={messageId} /> : null;
  }
  const body =
    type === "image" ? <ImageEmbed e={e} />
    : type === "video" ? <VideoEmbed e={e} />
    : type === "gifv" ? <GifvEmbed e={e} />
    : type === "audio" ? <AudioEmbed e={e} />
    : type === "article" || type === "link" ? <ArticleEmbed e={e} />
    : type === "game_invite" ? <GameInviteEmbed e={e} />
    : type === "game_result" ? <GameResultEmbed e={e} />
    : type === "game_score" ? <GameScoreEmbed e={e} />
    : type === "game_lounge_invite" ? <LoungeInviteEmbed e={e} />
    : <RichEmbed e={e} />;
  const kind = CARD_TYPES.has(type) ? type : ["image", "video", "gifv", "audio", "article", "link"].includes(type) ? type : "rich";
  return (
    <div className={`embed embed-kind-${kind}`} data-embed-type={kind} style={colorBar(e.color)}>
      {body}
    </div>
  );
}
