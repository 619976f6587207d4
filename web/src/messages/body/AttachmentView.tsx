// One attachment: image, video, audio, file card or a placeholder while it loads.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useLingui } from "@lingui/react/macro";
import { decode } from "blurhash";
import type { Attachment } from "../store/types";
import {
  attachmentKind,
  extensionOf,
  fileIcon,
  formatFileSize,
  imageBox,
  imageRequestUrl,
  isImageLoaded,
  isSpoilerName,
  markImageLoaded,
  placeholderShape,
  shownName,
  videoBox,
} from "./attachments";
import { safeHttpUrl } from "./urls";
import { CloseIcon, PauseIcon, PlayIcon } from "../../ui/icons";

export type AttachmentOptions = { onRemove?: () => void; messageTime?: string; fill?: boolean };

/** The view of one attachment. */
export function renderAttachment(a: Attachment, opts: AttachmentOptions = {}): ReactNode {
  return <AttachmentView attachment={a} {...opts} />;
}

export function AttachmentView({ attachment: a, onRemove, messageTime, fill }: { attachment: Attachment } & AttachmentOptions) {
  const kind = attachmentKind(a);
  const view =
    kind === "placeholder" ? (
      <PlaceholderAttachment name={a.filename ?? ""} />
    ) : kind === "image" ? (
      <ImageAttachment attachment={a} fill={fill} />
    ) : kind === "video" ? (
      <VideoAttachment attachment={a} fill={fill} />
    ) : kind === "audio" ? (
      <AudioPlayer url={safeHttpUrl(a.url)} name={shownName(a.filename ?? "")} messageTime={messageTime} />
    ) : (
      <FileCard attachment={a} />
    );
  const spoiler = kind !== "placeholder" && isSpoilerName(a.filename ?? "");
  return (
    <div className={`attachment attachment-kind-${kind}${fill ? " attachment-fill" : ""}`} data-kind={kind}>
      {spoiler ? <Spoiler>{view}</Spoiler> : view}
      {onRemove && <RemoveButton onRemove={onRemove} />}
    </div>
  );
}

function RemoveButton({ onRemove }: { onRemove: () => void }) {
  const { t } = useLingui();
  return (
    <button type="button" className="attachment-remove" aria-label={t`Remove`} onClick={onRemove}>
      <CloseIcon />
    </button>
  );
}

function Spoiler({ children }: { children: ReactNode }) {
  const [open, setOpen] = useState(false);
  const { t } = useLingui();
  return (
    <div className={`attachment-spoiler${open ? " open" : ""}`} data-spoiler={open ? "open" : "hidden"}>
      {children}
      {!open && (
        <button type="button" className="attachment-spoiler-cover" onClick={() => setOpen(true)}>
          {t`Spoiler`}
        </button>
      )}
    </div>
  );
}

function BlurhashPreview({ hash, width, height }: { hash: string; width: number; height: number }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const canvas = ref.current;
    const ctx = canvas?.getContext?.("2d");
    if (!ctx) return;
    try {
      const pixels = decode(hash, 32, 32);
      const img = ctx.createImageData(32, 32);
      img.data.set(pixels);
      ctx.putImageData(img, 0, 0);
    } catch {
      // A malformed hash leaves the plain background.
    }
  }, [hash]);
  return <canvas ref={ref} className="attachment-blurhash" width={32} height={32} style={{ width, height }} aria-hidden="true" />;
}

export function ImageAttachment({ attachment: a, fill }: { attachment: Attachment; fill?: boolean }) {
  const { t } = useLingui();
  const src = imageRequestUrl(a.url);
  const [state, setState] = useState<"loading" | "loaded" | "failed">(() => (src && isImageLoaded(src) ? "loaded" : "loading"));
  const box = imageBox(a.width, a.height);
  const name = shownName(a.filename ?? "");
  const size = fill ? undefined : { width: box.width, height: box.height };
  if (!src || state === "failed") {
    return (
      <div className="attachment-image-failed" style={size}>
        {t`Image failed to load`}
      </div>
    );
  }
  const full = safeHttpUrl(a.url);
  return (
    <a className={`attachment-image${box.cropped ? " cropped" : ""}`} href={full ?? undefined} target="_blank" rel="noopener noreferrer" style={size} title={box.cropped ? t`Click to see the full image` : undefined}>
      {state === "loading" && a.blurhash && <BlurhashPreview hash={a.blurhash} width={box.width} height={box.height} />}
      <img
        src={src}
        alt={name}
        loading="lazy"
        onLoad={() => {
          markImageLoaded(src);
          setState("loaded");
        }}
        onError={() => setState("failed")}
        className={state === "loading" ? "loading" : undefined}
      />
      {box.cropped && <span className="attachment-image-hint">{t`Click to see the full image`}</span>}
    </a>
  );
}

function VideoAttachment({ attachment: a, fill }: { attachment: Attachment; fill?: boolean }) {
  const { t } = useLingui();
  const src = safeHttpUrl(a.url);
  const [failed, setFailed] = useState(false);
  const box = videoBox(a.width, a.height);
  const size = fill ? undefined : box;
  if (!src || failed) {
    return (
      <div className="attachment-video-failed" style={size}>
        {t`Video failed to load`}
      </div>
    );
  }
  return <video className="attachment-video" src={src} controls preload="metadata" style={size} onError={() => setFailed(true)} />;
}

export function formatMediaTime(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return "—:——";
  const s = Math.floor(seconds);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

/** A play/pause button, a seek bar and the times; shared by audio attachments and embeds. */
export function AudioPlayer({ url, name, messageTime, children }: { url: string | null; name: string; messageTime?: string; children?: ReactNode }) {
  const { t } = useLingui();
  const ref = useRef<HTMLAudioElement>(null);
  const [playing, setPlaying] = useState(false);
  const [at, setAt] = useState(0);
  const [length, setLength] = useState(Number.NaN);
  const toggle = () => {
    const el = ref.current;
    if (!el) return;
    if (el.paused) void el.play().catch(() => setPlaying(false));
    else el.pause();
  };
  return (
    <div className="audio-player">
      {children ?? <span className="audio-name">{name}</span>}
      {url && (
        <audio
          ref={ref}
          src={url}
          preload="metadata"
          onPlay={() => setPlaying(true)}
          onPause={() => setPlaying(false)}
          onEnded={() => setPlaying(false)}
          onTimeUpdate={(e) => setAt(e.currentTarget.currentTime)}
          onLoadedMetadata={(e) => setLength(e.currentTarget.duration)}
          onDurationChange={(e) => setLength(e.currentTarget.duration)}
        />
      )}
      <div className="audio-controls">
        <button type="button" className="audio-toggle" aria-label={playing ? t`Pause` : t`Play`} onClick={toggle} disabled={!url}>
          {playing ? <PauseIcon /> : <PlayIcon />}
        </button>
        <input
          type="range"
          className="audio-seek"
          min={0}
          max={Number.isFinite(length) ? length : 0}
          step="any"
          value={at}
          aria-label={t`Seek`}
          onChange={(e) => {
            const v = Number(e.currentTarget.value);
            if (ref.current) ref.current.currentTime = v;
            setAt(v);
          }}
        />
        <span className="audio-times">
          {formatMediaTime(at)} / {formatMediaTime(length)}
        </span>
        {messageTime && <span className="audio-message-time">{messageTime}</span>}
      </div>
    </div>
  );
}

// Short labels rather than pictographs: they need no emoji font.
const ICON_LABEL: Record<ReturnType<typeof fileIcon>, string> = {
  image: "IMG", video: "VID", audio: "AUD", pdf: "PDF", spreadsheet: "XLS", document: "DOC", archive: "ZIP", code: "</>", other: "FILE",
};

function FileCard({ attachment: a }: { attachment: Attachment }) {
  const { t } = useLingui();
  const url = safeHttpUrl(a.url);
  const name = shownName(a.filename ?? "");
  const icon = fileIcon(a);
  return (
    <div className="file-card" data-icon={icon}>
      <span className="file-card-icon" aria-hidden="true">
        {ICON_LABEL[icon]}
      </span>
      <div className="file-card-text">
        <span className="file-card-name">{name}</span>
        <span className="file-card-meta">
          {formatFileSize(a.size ?? a.fileSize)}
          {extensionOf(name) && <span className="file-card-ext"> {extensionOf(name).toUpperCase()}</span>}
        </span>
      </div>
      {url && (
        <div className="file-card-actions">
          <a href={url} target="_blank" rel="noopener noreferrer">
            {t`Open in new tab`}
          </a>
          <a href={url} download={name} target="_blank" rel="noopener noreferrer">
            {t`Download`}
          </a>
        </div>
      )}
    </div>
  );
}

function PlaceholderAttachment({ name }: { name: string }) {
  const { t } = useLingui();
  const shape = placeholderShape(name);
  return <div className={`attachment-placeholder shape-${shape}`} data-shape={shape} role="status" aria-label={t`Loading attachment`} />;
}
