// The welcome flow for new accounts: language, suggested servers, then the feature tour.
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { Trans, useLingui } from "@lingui/react/macro";
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { applyPack, clearActivePack, fetchBrowsePacks, useLanguagePacks } from "../core/languagePackState";
import { createLogger } from "../core/logger";
import { authState, useAuthState } from "../core/session/authState";
import { baseCode } from "../i18n/languages";
import { showErrorToast } from "../ui/dialogs";
import { TOUR_SEEN_PREFIX, languageOptions, preferredLanguages, tourKicker, type LanguageOption } from "./welcome";
import { BackIcon, CalendarIcon, CloseIcon, GameIcon, MicIcon, type Icon } from "../ui/icons";
import "./welcome.css";

const log = createLogger("WelcomeFlow");
const MAX_SERVERS = 6;

export type SuggestedServer = {
  serverId: string;
  name: string;
  icon?: string | null;
  memberCount?: number;
  blurb?: string | null;
  description?: string | null;
  isMember?: boolean;
};
type Suggestions = { servers: SuggestedServer[]; interests: string[] };

const tourSeen = (userId: string) => {
  try {
    return localStorage.getItem(TOUR_SEEN_PREFIX + userId) === "1";
  } catch {
    return false;
  }
};

function persistDismissal(): void {
  apiFetch(API_ENDPOINTS.AUTH_COMPLETE_ONBOARDING, { method: "POST" }).catch((e: unknown) =>
    log.error("Failed to persist feature-tour dismissal:", e),
  );
}

async function fetchSuggestions(lang: string, interests: readonly string[]): Promise<Suggestions> {
  const q = new URLSearchParams({ lang });
  if (interests.length > 0) q.set("interests", interests.join(","));
  try {
    const a = await apiFetch<{ servers?: unknown; interests?: unknown }>(`${API_ENDPOINTS.ONBOARDING_SERVERS}?${q}`);
    return {
      servers: Array.isArray(a?.servers) ? (a.servers as SuggestedServer[]) : [],
      interests: Array.isArray(a?.interests) ? a.interests.filter((i): i is string => typeof i === "string") : [],
    };
  } catch (e) {
    log.warn("onboarding servers unavailable", e);
    return { servers: [], interests: [] };
  }
}

export type WelcomeFlowProps = { joinServer: (serverId: string) => Promise<void> };

/** Mounted by the root while signed in; shows itself when the account status asks for it. */
export function WelcomeFlow({ joinServer }: WelcomeFlowProps) {
  const userId = useAuthState((s) => (s.isAuthenticated ? (s.user?.id ?? null) : null));
  const pending = useAuthState((s) => s.featureTourPending);
  const [closed, setClosed] = useState(false);
  const seen = userId ? tourSeen(userId) : false;

  useEffect(() => {
    // Closed on this device before: tell the platform, show nothing.
    if (userId && pending && seen) {
      authState.setState({ featureTourPending: false });
      persistDismissal();
    }
  }, [userId, pending, seen]);

  const close = useCallback(() => {
    setClosed(true);
    authState.setState({ featureTourPending: false });
    if (userId) {
      try {
        localStorage.setItem(TOUR_SEEN_PREFIX + userId, "1");
      } catch {
        /* the platform's flag still ends the tour */
      }
    }
    persistDismissal();
  }, [userId]);

  if (!userId || !pending || closed || seen) return null;
  return <WelcomeDialog onClose={close} joinServer={joinServer} />;
}

type Phase = { name: "language" } | { name: "busy" } | { name: "servers"; lang: string; data: Suggestions } | { name: "tour" };

function WelcomeDialog({ onClose, joinServer }: { onClose: () => void; joinServer: WelcomeFlowProps["joinServer"] }) {
  const { t } = useLingui();
  const [phase, setPhase] = useState<Phase>({ name: "language" });

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        onClose();
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onClose]);

  const continueWith = async (lang: string) => {
    setPhase({ name: "busy" });
    await apiFetch(API_ENDPOINTS.ONBOARDING_AUTO_JOIN, { method: "POST", body: { lang } }).catch((e: unknown) =>
      log.warn("auto-join unavailable", e),
    );
    const data = await fetchSuggestions(lang, []);
    setPhase(data.servers.length > 0 ? { name: "servers", lang, data } : { name: "tour" });
  };

  let body: ReactNode;
  if (phase.name === "language") body = <LanguagePhase onContinue={(lang) => void continueWith(lang)} />;
  else if (phase.name === "busy") body = <div className="welcome-spinner" role="status" aria-label={t`Loading`} />;
  else if (phase.name === "servers") body = <ServersPhase lang={phase.lang} first={phase.data} joinServer={joinServer} onDone={() => setPhase({ name: "tour" })} />;
  else body = <TourPhase onClose={onClose} />;

  return createPortal(
    <div className="welcome-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="welcome-dialog" role="dialog" aria-modal="true" aria-label={t`What makes Corvel special`} data-phase={phase.name}>
        <button type="button" className="welcome-close" aria-label={t`Close`} onClick={onClose}>
          <CloseIcon />
        </button>
        {body}
      </div>
    </div>,
    document.body,
  );
}

function LanguagePhase({ onContinue }: { onContinue: (lang: string) => void }) {
  const { t } = useLingui();
  const packs = useLanguagePacks((s) => s.browsePacks);
  const loading = useLanguagePacks((s) => s.isLoading);
  const active = useLanguagePacks((s) => s.activePack);
  const [busy, setBusy] = useState(false);

  useEffect(() => void fetchBrowsePacks(undefined, 50), []);

  const options = languageOptions(packs, preferredLanguages(navigator.languages, navigator.language));
  const current = active ? baseCode(active.locale) : "en";

  const choose = async (o: LanguageOption) => {
    setBusy(true);
    if (o.pack) {
      const r = await applyPack(o.pack.pack_id);
      setBusy(false);
      if (!r.success) {
        showErrorToast(r.error || t`Couldn't switch the language.`);
        return;
      }
      onContinue(o.pack.locale || "en");
      return;
    }
    if (active) await clearActivePack();
    setBusy(false);
    onContinue("en");
  };

  return (
    <div className="welcome-phase">
      <div className="welcome-kicker">
        <Trans>WELCOME TO THE BASEMENT</Trans>
      </div>
      <h2>
        <Trans>Pick your language</Trans>
      </h2>
      <p>
        <Trans>Tap one and the whole app switches. You can change it any time in Settings.</Trans>
      </p>
      {loading && packs.length === 0 ? (
        <div className="welcome-muted">
          <Trans>Loading languages…</Trans>
        </div>
      ) : (
        <div className="welcome-languages">
          {options.map((o) => (
            <button
              key={o.code}
              type="button"
              className="welcome-language"
              data-code={o.code}
              aria-pressed={o.code === current}
              disabled={busy}
              onClick={() => void choose(o)}
            >
              <span className="welcome-native">{o.native}</span>
              <span className="welcome-english">
                {o.english}
                {o.suggested && (
                  <>
                    {" · "}
                    <Trans>Suggested</Trans>
                  </>
                )}
              </span>
            </button>
          ))}
        </div>
      )}
      <div className="welcome-actions">
        <button type="button" className="button" disabled={busy} onClick={() => onContinue(baseCode(navigator.language || "en") || "en")}>
          <Trans>Skip</Trans>
        </button>
      </div>
    </div>
  );
}

function interestLabel(id: string, t: ReturnType<typeof useLingui>["t"]): string {
  const labels: Record<string, string> = {
    gaming: t`Gaming`,
    anime: t`Anime`,
    art: t`Art`,
    music: t`Music`,
    tech: t`Tech`,
    roleplay: t`Roleplay`,
    hangout: t`Hanging out`,
    memes: t`Memes`,
    study: t`Study`,
    movies: t`Movies & TV`,
  };
  return labels[id] ?? id;
}

function ServersPhase(props: { lang: string; first: Suggestions; joinServer: WelcomeFlowProps["joinServer"]; onDone: () => void }) {
  const { t, i18n } = useLingui();
  const [data, setData] = useState(props.first);
  const [chosen, setChosen] = useState<string[]>([]);
  const [loading, setLoading] = useState(false);
  const [joined, setJoined] = useState<Set<string>>(new Set());
  const [error, setError] = useState<string | null>(null);
  const offered = props.first.interests;

  const toggle = async (id: string) => {
    const next = chosen.includes(id) ? chosen.filter((x) => x !== id) : [...chosen, id];
    setChosen(next);
    setLoading(true);
    const answer = await fetchSuggestions(props.lang, next);
    setData((d) => ({ ...d, servers: answer.servers }));
    setLoading(false);
  };

  const join = async (s: SuggestedServer) => {
    setError(null);
    try {
      await props.joinServer(s.serverId);
      setJoined((j) => new Set(j).add(s.serverId));
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : t`Couldn't join ${s.name}.`);
    }
  };

  const servers = data.servers.slice(0, MAX_SERVERS);
  const count = (n: number | undefined) => new Intl.NumberFormat(i18n.locale || "en").format(n ?? 0);

  return (
    <div className="welcome-phase">
      <h2>
        <Trans>Find your people</Trans>
      </h2>
      <p>
        <Trans>Servers where people are talking right now. Pick what you're into, then jump in.</Trans>
      </p>
      {offered.length > 0 && (
        <div className="welcome-chips" role="group" aria-label={t`What are you into?`}>
          {offered.map((id) => (
            <button key={id} type="button" className="welcome-chip" aria-pressed={chosen.includes(id)} onClick={() => void toggle(id)}>
              {interestLabel(id, t)}
            </button>
          ))}
        </div>
      )}
      {error && (
        <div className="welcome-error" role="alert">
          {error}
        </div>
      )}
      <ul className="welcome-servers" data-loading={loading || undefined}>
        {servers.length === 0 && (
          <li className="welcome-muted">
            <Trans>Nothing for that mix yet. Try fewer interests.</Trans>
          </li>
        )}
        {servers.map((s) => (
          <li key={s.serverId} className="welcome-server" data-server={s.serverId}>
            {s.icon ? <img src={s.icon} alt="" className="welcome-server-icon" /> : <span className="welcome-server-icon" />}
            <div className="welcome-server-text">
              <strong>{s.name}</strong>
              <span className="welcome-muted">{count(s.memberCount)}</span>
              <span>{s.blurb || s.description}</span>
            </div>
            {s.isMember || joined.has(s.serverId) ? (
              <span className="welcome-joined">
                <Trans>Joined</Trans>
              </span>
            ) : (
              <button type="button" className="button" onClick={() => void join(s)}>
                <Trans>Join</Trans>
              </button>
            )}
          </li>
        ))}
      </ul>
      <div className="welcome-actions">
        <button type="button" className="button" onClick={props.onDone}>
          <Trans>Skip</Trans>
        </button>
        <button type="button" className="button button-primary" onClick={props.onDone}>
          <Trans>Continue</Trans>
        </button>
      </div>
    </div>
  );
}

type Slide = { title: string; text: string; picture?: { src: string; fit: "cover" | "contain" }; icon?: Icon };

function TourPhase({ onClose }: { onClose: () => void }) {
  const { t } = useLingui();
  const slides: Slide[] = [
    {
      title: t`Game Lounge`,
      text: t`Open a lounge in any channel — vote on a game, play it together, and settle it on the leaderboard.`,
      picture: { src: "/images/tour/lounge.jpg", fit: "cover" },
    },
    {
      title: t`Your profile, your lore`,
      text: t`Banner, avatar, pronouns, custom status — and your recent games show up right on your card.`,
      picture: { src: "/images/tour/profile.jpg", fit: "cover" },
    },
    {
      title: t`Make it yours`,
      text: t`Community themes recolor the whole app — browse, apply, or publish your own. Language packs too.`,
      picture: { src: "/images/tour/themes.jpg", fit: "contain" },
    },
    { title: t`Auto game status`, text: t`Launch a game and your friends see it instantly. Spotify shows what you're listening to, too.`, icon: GameIcon },
    { title: t`Voice & video that keep up`, text: t`Hop in a voice channel, share your screen, go video — built for hanging out while you play.`, icon: MicIcon },
    { title: t`Tasks & Calendar`, text: t`Plan the raid, the trip, or the deadline — shared task boards and a calendar in every server.`, icon: CalendarIcon },
  ];
  const [index, setIndex] = useState(0);
  const [dir, setDir] = useState<"left" | "right">("right");
  const last = index === slides.length - 1;
  const go = (i: number) => {
    setDir(i < index ? "left" : "right");
    setIndex(i);
  };
  const next = () => (last ? onClose() : go(index + 1));

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "ArrowRight") next();
      else if (e.key === "ArrowLeft" && index > 0) go(index - 1);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const s = slides[index];
  return (
    <div className="welcome-phase welcome-tour">
      <div className="welcome-picture" key={index} data-from={dir}>
        {s.picture ? (
          <img src={s.picture.src} alt="" style={{ objectFit: s.picture.fit, objectPosition: "top", padding: s.picture.fit === "contain" ? 16 : 0 }} />
        ) : (
          <span className="welcome-icon" aria-hidden="true">
            {s.icon && <s.icon />}
          </span>
        )}
      </div>
      <div className="welcome-kicker">{tourKicker(t`WELCOME TO THE BASEMENT`, index, slides.length)}</div>
      <h2>{s.title}</h2>
      <p>{s.text}</p>
      <div className="welcome-actions">
        <button type="button" className="button" onClick={onClose}>
          <Trans>Skip</Trans>
        </button>
        <div className="welcome-dots">
          {slides.map((x, i) => (
            <button key={x.title} type="button" className="welcome-dot" aria-label={x.title} aria-current={i === index} onClick={() => go(i)} />
          ))}
        </div>
        {index > 0 && (
          <button type="button" className="button" aria-label={t`Back`} onClick={() => go(index - 1)}>
            <BackIcon />
          </button>
        )}
        <button type="button" className="button button-primary" onClick={next}>
          {last ? <Trans>Let's go</Trans> : <Trans>Next</Trans>}
        </button>
      </div>
    </div>
  );
}
