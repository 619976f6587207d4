// The voice overlay page: the current call's participants, drawn from the main window's
// events, in a window that sizes itself to the list.
import { useCallback, useEffect, useRef, useState, type MouseEvent } from "react";
import { useLingui } from "@lingui/react/macro";
import { emit, isDesktopHost, listen, type HostEvent } from "../../host";
import { positionOverlay } from "../../host/commands";
import { createLogger } from "../../core/logger";
import { isOverlayCorner, readOverlayPosition } from "../overlaySettings";
import { hideWindow, setAlwaysOnTop, setWindowSize, startDragging } from "../overlayWindow";
import {
  CALL_STATE_EVENT,
  INITIAL_CALL_STATE,
  INITIAL_SPEAKER_STATE,
  MEDIA_STATE_EVENT,
  READY_EVENT,
  SET_POSITION_EVENT,
  STATE_UPDATE_EVENT,
  applyMediaState,
  displayName,
  endsCall,
  isSpeaking,
  mediaFlags,
  mergeCallState,
  nameInitials,
  participantKey,
  readSpeakerState,
  type CallState,
  type MediaMap,
  type OverlayParticipant,
  type SpeakerState,
} from "./overlayState";
import { createSelfSizer } from "./selfSizing";
import { EmojiText } from "../../ui/emoji";
import { CameraIcon, CloseIcon, DeafenedIcon, MicOffIcon, PinIcon, ScreenIcon, type Icon } from "../../ui/icons";
import "./overlay.css";

const log = createLogger("OverlayApp");

export function OverlayApp() {
  const { t } = useLingui();
  const [call, setCall] = useState<CallState>(INITIAL_CALL_STATE);
  const [speakers, setSpeakers] = useState<SpeakerState>(INITIAL_SPEAKER_STATE);
  const [media, setMedia] = useState<MediaMap>({});
  const [pinned, setPinned] = useState(true);
  // A page built by the first show missed that show's set-position; the main window shows the
  // overlay at the stored corner, so the page starts from it too.
  const [corner, setCorner] = useState<string>(readOverlayPosition);
  const [container, setContainer] = useState<HTMLDivElement | null>(null);
  const cornerRef = useRef(corner);
  cornerRef.current = corner;

  useEffect(() => {
    if (!isDesktopHost()) return;
    let disposed = false;
    const stops: Array<() => void> = [];
    // In this order, and ready only once all four are in place.
    const handlers: Array<[string, (e: HostEvent<unknown>) => void]> = [
      [
        CALL_STATE_EVENT,
        ({ payload }) => {
          setCall((prev) => mergeCallState(prev, payload ?? {}));
          if (endsCall(payload)) setMedia({});
        },
      ],
      [STATE_UPDATE_EVENT, ({ payload }) => setSpeakers(readSpeakerState(payload))],
      [MEDIA_STATE_EVENT, ({ payload }) => setMedia((prev) => applyMediaState(prev, payload))],
      [
        SET_POSITION_EVENT,
        ({ payload }) => {
          if (typeof payload === "string") setCorner(payload);
        },
      ],
    ];
    (async () => {
      for (const [name, fn] of handlers) {
        const stop = await listen(name, fn);
        if (disposed) return stop();
        stops.push(stop);
      }
      await emit(READY_EVENT);
    })().catch(() => {});
    return () => {
      disposed = true;
      for (const stop of stops) stop();
    };
  }, []);

  // The window follows the list's size; the host re-anchors it to the corner afterwards.
  useEffect(() => {
    if (!container || !isDesktopHost() || typeof ResizeObserver === "undefined") return;
    const sizer = createSelfSizer({
      setSize: setWindowSize,
      reanchor: () => void positionOverlay(cornerRef.current).catch(() => {}),
      onResizeError: (e) => log.error("Window resize error:", e),
    });
    const ro = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1]?.contentRect;
      if (box) sizer.observe(box.width, box.height);
    });
    ro.observe(container);
    return () => {
      ro.disconnect();
      sizer.dispose();
    };
  }, [container]);

  useEffect(() => {
    if (!container || !isDesktopHost()) return;
    positionOverlay(corner).catch(() => {});
  }, [corner, container]);

  const togglePin = useCallback(() => {
    setAlwaysOnTop(!pinned)
      .then(() => setPinned(!pinned))
      .catch(() => {});
  }, [pinned]);

  const onTitleDown = (e: MouseEvent<HTMLDivElement>) => {
    if (e.button !== 0 || (e.target as Element).closest("button")) return;
    e.preventDefault();
    startDragging().catch(() => {});
  };

  const participants = Array.isArray(call.participants)
    ? call.participants.filter((p): p is OverlayParticipant => typeof p === "object" && p !== null)
    : [];
  if (call.isInCall !== true || participants.length === 0) return null;

  const channel = typeof call.channelName === "string" && call.channelName ? call.channelName : t`Voice Channel`;
  const pinLabel = pinned ? t`Unpin from top` : t`Pin on top`;
  const hideLabel = t`Hide overlay`;
  return (
    <div className={`overlay-viewport${isOverlayCorner(corner) ? ` pos-${corner}` : ""}`}>
      <div className="overlay-container" ref={setContainer} data-testid="overlay-container">
        <div className="overlay-title" data-drag-region onMouseDown={onTitleDown}>
          <span className="overlay-dot" aria-hidden="true" />
          <span className="overlay-channel">{channel}</span>
          <button type="button" className="overlay-button" aria-label={pinLabel} title={pinLabel} aria-pressed={pinned} onClick={togglePin}>
            <PinIcon />
          </button>
          <button type="button" className="overlay-button" aria-label={hideLabel} title={hideLabel} onClick={() => void hideWindow().catch(() => {})}>
            <CloseIcon />
          </button>
        </div>
        <ul className="overlay-list">
          {participants.map((p, i) => (
            <ParticipantRow key={participantKey(p) ?? `#${i}`} participant={p} speakers={speakers} media={media} />
          ))}
        </ul>
      </div>
    </div>
  );
}

function ParticipantRow({ participant, speakers, media }: { participant: OverlayParticipant; speakers: SpeakerState; media: MediaMap }) {
  const { t } = useLingui();
  const name = displayName(participant);
  const speaking = isSpeaking(participant, speakers);
  const flags = mediaFlags(participant, media);
  const avatar = typeof participant.avatarUrl === "string" && participant.avatarUrl ? participant.avatarUrl : null;
  const classes = ["overlay-row", speaking && "speaking", flags.isMuted && "muted"].filter(Boolean).join(" ");
  const icons: Array<[boolean, string, Icon]> = [
    [flags.isMuted, t`Muted`, MicOffIcon],
    [flags.isDeafened, t`Deafened`, DeafenedIcon],
    [flags.isCameraOn, t`Camera on`, CameraIcon],
    [flags.isScreenSharing, t`Sharing screen`, ScreenIcon],
  ];
  return (
    <li className={classes} data-speaking={speaking || undefined}>
      <span className="overlay-avatar">{avatar ? <img src={avatar} alt="" draggable={false} /> : <span>{nameInitials(name)}</span>}</span>
      <span className="overlay-name">
        <EmojiText text={name} />
      </span>
      <span className="overlay-status">
        {icons.map(([on, label, Icon]) =>
          on ? (
            <span key={label} className="overlay-status-icon" role="img" aria-label={label} title={label}>
              <Icon />
            </span>
          ) : null,
        )}
      </span>
    </li>
  );
}
