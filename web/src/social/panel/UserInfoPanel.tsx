// The signed-in user's strip at the foot of the side bar: the call strip, the own card with
// its status menu, and the voice, theme and settings buttons.
import { useEffect, useReducer, useRef, useState, type ComponentType } from "react";
import { useLocation, useNavigate } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { authState, useAuthState } from "../../core/session/authState";
import { updateUserProfile } from "../../core/session/authActions";
import { createLogger } from "../../core/logger";
import { showErrorToast } from "../../ui/dialogs";
import { EmojiText } from "../../ui/emoji";
import { ChevronUpIcon, CloseIcon, DeafenedIcon, HeadphonesIcon, MicIcon, MicOffIcon, SettingsIcon, type Icon } from "../../ui/icons";
import { openModal } from "../../ui/overlays";
import { callAdapter, type CallView } from "../../calls";
import { fetchUserProfile } from "../userProfileCache";
import { resolveStatus, usePresence } from "../presenceState";
import { STATUS_LABELS } from "../statusLabels";
import { UserAvatar } from "../UserAvatar";
import { str } from "../card/cardData";
import { callRoute, disconnectFromCall } from "./callStrip";
import { StatusMenu } from "./StatusMenu";
import { SetStatusDialog } from "./SetStatusDialog";
import { ThemeMenu, ThemeIcon } from "./ThemeMenu";
import "./userPanel.css";

const log = createLogger("UserInfoPanel");

const Empty = () => null;
// Drawn under the call strip's Video and Screen buttons by the games area (the squad board).
export const userPanelSlots: { CallExtras: ComponentType } = { CallExtras: Empty };
export function setUserPanelSlots(slots: Partial<typeof userPanelSlots>): void {
  Object.assign(userPanelSlots, slots);
}

// The own profile is read once per sign-in; a sign-out forgets whose it was.
let fetchedFor: string | null = null;
export const resetUserPanel = () => {
  fetchedFor = null;
};

function useCallAdapter() {
  const [, bump] = useReducer((n: number) => n + 1, 0);
  useEffect(() => callAdapter.subscribe(bump), []);
  return { view: callAdapter.callView(), voice: callAdapter.voiceState() };
}

function useOwnProfile(userId: string | null) {
  const [profile, setProfile] = useState<Record<string, unknown> | null>(null);
  useEffect(() => {
    if (!userId || fetchedFor === userId) return;
    fetchedFor = userId;
    fetchUserProfile(userId).then(
      (p) => {
        setProfile(p);
        const now = authState.getState().user;
        const patch: Record<string, string> = {};
        if (str(p.avatarUrl) && p.avatarUrl !== now?.avatarUrl) patch.avatarUrl = p.avatarUrl as string;
        if (str(p.username) && p.username !== now?.username) patch.username = p.username as string;
        if (Object.keys(patch).length) updateUserProfile(patch);
      },
      (e: unknown) => {
        fetchedFor = null;
        log.warn("Own profile lookup failed:", e);
      },
    );
  }, [userId]);
  return profile;
}

function CallStrip({ view }: { view: CallView }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const lost = view.connection === "lost";
  const first = view.connection === "connected" ? t`Voice Connected` : view.connection === "reconnecting" ? t`Reconnecting…` : t`Connection Lost`;
  const place = view.place;
  let second: string;
  if (lost) second = t`Tap to retry`;
  else if (view.resolving) second = t`Loading...`;
  else if (place?.kind === "channel" && place.channelName) second = `#${place.channelName}${place.serverName ? ` / ${place.serverName}` : ""}`;
  else if (place?.kind === "channel" && place.serverName) second = place.serverName;
  else second = t`Voice Channel`;
  const open = () => {
    if (lost) return callAdapter.retryConnection();
    const to = callRoute(view);
    if (to) navigate(to);
    else showErrorToast(t`Could not find the call location`);
  };
  const leave = async () => {
    const ok = await disconnectFromCall({ adapter: callAdapter, pathname, navigate: (to, o) => navigate(to, o) });
    if (!ok) showErrorToast(t`Failed to leave call`);
  };
  return (
    <div className="panel-call" data-connection={view.connection}>
      <div className="panel-call-row">
        <button type="button" className="panel-call-text" onClick={open} data-tip={lost ? t`Retry connection` : t`Click to go to voice channel`}>
          <span className={`panel-call-state panel-call-${view.connection}`}>{first}</span>
          <span className="panel-call-place">{second}</span>
        </button>
        {view.connection === "connected" && view.latencyMs != null && (
          <span className="panel-call-latency" data-quality={view.quality ?? undefined}>
            {view.latencyMs} ms
          </span>
        )}
        <button type="button" className="panel-button panel-danger" aria-label={t`Disconnect`} data-tip={t`Disconnect`} onClick={() => void leave()}>
          <CloseIcon />
        </button>
      </div>
      <div className="panel-call-row">
        <button
          type="button"
          className="panel-button"
          aria-pressed={!!view.videoOn}
          disabled={view.canVideo === false}
          data-tip={view.canVideo === false ? t`No camera permission` : undefined}
          onClick={callAdapter.toggleVideo}
        >
          {t`Video`}
        </button>
        <button
          type="button"
          className="panel-button"
          aria-pressed={!!view.screenOn}
          disabled={view.canScreen === false}
          data-tip={view.canScreen === false ? t`No screen share permission` : undefined}
          onClick={callAdapter.toggleScreenShare}
        >
          {t`Screen`}
        </button>
      </div>
      <userPanelSlots.CallExtras />
    </div>
  );
}

type SliderSpec = { button: string; label: string; name: string; value: number; onChange: (v: number) => void };

/** Mute or deafen, with its volume slider while in a call; a locked toggle does nothing. */
function VoiceControl(p: {
  /** The icon while off and while on (muted, deafened). */
  icons: [off: Icon, on: Icon];
  on: boolean;
  locked: boolean;
  labels: [off: string, on: string];
  lockedHint: string | null;
  onToggle: () => void;
  slider: SliderSpec | null;
  open: boolean;
  onOpen: () => void;
}) {
  const label = p.on ? p.labels[1] : p.labels[0];
  const Glyph = p.on ? p.icons[1] : p.icons[0];
  return (
    <>
      <button
        type="button"
        className={`panel-button${p.on ? " panel-danger" : ""}`}
        aria-pressed={p.on}
        aria-label={label}
        data-tip={p.lockedHint ?? label}
        onClick={() => !p.locked && p.onToggle()}
      >
        <Glyph />
      </button>
      {p.slider && (
        <span className="panel-popup-anchor">
          <button type="button" className="panel-button" aria-label={p.slider.button} aria-expanded={p.open} onClick={p.onOpen}>
            <ChevronUpIcon />
          </button>
          {p.open && <VolumeSlider label={p.slider.label} name={p.slider.name} value={p.slider.value} onChange={p.slider.onChange} />}
        </span>
      )}
    </>
  );
}

function VolumeSlider({ label, name, value, onChange }: { label: string; name: string; value: number; onChange: (v: number) => void }) {
  const [v, setV] = useState(value);
  return (
    <div className="panel-slider" role="group" aria-label={label}>
      <span>{name}</span>
      <input
        type="range"
        min={0}
        max={100}
        value={v}
        aria-label={label}
        onChange={(e) => {
          setV(Number(e.target.value));
          onChange(Number(e.target.value));
        }}
      />
      <span>{v}%</span>
    </div>
  );
}

type Popup = "mic" | "speaker" | "theme" | null;

export function UserInfoPanel() {
  const { t, i18n } = useLingui();
  const navigate = useNavigate();
  const user = useAuthState((s) => s.user);
  const me = user?.id ?? null;
  const profile = useOwnProfile(me);
  const presence = usePresence(me);
  const { view, voice } = useCallAdapter();
  const [statusOpen, setStatusOpen] = useState(false);
  const [popup, setPopup] = useState<Popup>(null);
  const cardButton = useRef<HTMLButtonElement>(null);
  const buttons = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!popup) return;
    const outside = (e: Event) => {
      if (buttons.current && !buttons.current.contains(e.target as Node)) setPopup(null);
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === "Escape" && popup === "theme") setPopup(null);
    };
    document.addEventListener("mousedown", outside, true);
    document.addEventListener("keydown", key);
    return () => {
      document.removeEventListener("mousedown", outside, true);
      document.removeEventListener("keydown", key);
    };
  }, [popup]);

  if (!user || !me) return null;
  const name = str(profile?.name) ?? str(user.name) ?? str(profile?.username) ?? str(user.username) ?? "";
  const avatarUrl = str(profile?.avatarUrl) ?? str(user.avatarUrl);
  const status = resolveStatus(presence ?? { statusType: "online", isOnline: true }, undefined);
  const custom = [str(presence?.statusEmoji), str(presence?.statusText)].filter(Boolean).join(" ");
  const inCall = !!view;
  const toggle = (p: Exclude<Popup, null>) => setPopup((now) => (now === p ? null : p));
  const mutedLocked = voice.serverMuted || voice.permissionMuted;
  const deafLocked = voice.serverDeafened;

  return (
    <section className="user-panel" aria-label={t`User panel`}>
      {view && <CallStrip view={view} />}
      <div className="user-panel-row">
        <button ref={cardButton} type="button" className="user-panel-card" aria-haspopup="menu" aria-expanded={statusOpen} onClick={() => setStatusOpen((o) => !o)}>
          <span className="user-panel-avatar">
            <UserAvatar user={{ id: me, avatarUrl } as never} size="sm" showStatus />
            {str(profile?.avatarDecorationUrl) && <img className="user-panel-decoration" src={str(profile?.avatarDecorationUrl)} alt="" />}
          </span>
          <span className="user-panel-names">
            <span className="user-panel-name">
              <EmojiText text={name} />
            </span>
            <span className={`user-panel-status${custom ? "" : ` user-panel-status-${status}`}`}>{custom ? <EmojiText text={custom} /> : i18n._(STATUS_LABELS[status])}</span>
          </span>
        </button>
        {statusOpen && (
          <StatusMenu
            userId={me}
            current={(presence?.statusType as string | undefined) ?? "online"}
            hasText={!!str(presence?.statusText)}
            close={(refocus) => {
              setStatusOpen(false);
              if (refocus) cardButton.current?.focus();
            }}
            openDialog={() => openModal(SetStatusDialog, { userId: me, name, avatarUrl: avatarUrl ?? null })}
            anchor={cardButton}
          />
        )}
        <div ref={buttons} className="user-panel-buttons">
          <VoiceControl
            icons={[MicIcon, MicOffIcon]}
            on={voice.muted}
            locked={mutedLocked}
            labels={[t`Mute`, t`Unmute`]}
            lockedHint={voice.serverMuted ? t`Server muted by admin` : null}
            onToggle={() => callAdapter.toggleMute()}
            slider={inCall ? { button: t`Mic volume`, label: t`Microphone volume`, name: t`Mic`, value: callAdapter.micVolume(), onChange: callAdapter.setMicVolume } : null}
            open={popup === "mic"}
            onOpen={() => toggle("mic")}
          />
          <VoiceControl
            icons={[HeadphonesIcon, DeafenedIcon]}
            on={voice.deafened}
            locked={deafLocked}
            labels={[t`Deafen`, t`Undeafen`]}
            lockedHint={voice.serverDeafened ? t`Server deafened by admin` : null}
            onToggle={() => callAdapter.toggleDeafen()}
            slider={inCall ? { button: t`Speaker volume`, label: t`Speaker volume`, name: t`Speaker`, value: callAdapter.speakerVolume(), onChange: callAdapter.setSpeakerVolume } : null}
            open={popup === "speaker"}
            onOpen={() => toggle("speaker")}
          />
          <span className="panel-popup-anchor">
            <button type="button" className="panel-button" aria-label={t`Theme`} data-tip={t`Theme`} aria-expanded={popup === "theme"} onClick={() => toggle("theme")}>
              <ThemeIcon />
            </button>
            {popup === "theme" && <ThemeMenu close={() => setPopup(null)} />}
          </span>
          <button type="button" className="panel-button" aria-label={t`User Settings`} data-tip={t`User Settings`} onClick={() => navigate("/settings")}>
            <SettingsIcon />
          </button>
        </div>
      </div>
    </section>
  );
}
