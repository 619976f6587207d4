// The cropper other screens use for avatars, banners, icons, emoji and stickers: the user pans
// and zooms the image under a fixed frame; Apply hands back the framed area as a JPEG.
import { useEffect, useRef, useState, type PointerEvent } from "react";
import { useLingui } from "@lingui/react/macro";
import { Modal } from "../../ui/dialogs";
import "./imageCropper.css";

export type ImageCropperProps = {
  isOpen: boolean;
  /** Address of the image to crop (an object URL or a data URL). */
  image: string;
  shape?: "round" | "rect";
  /** Width over height of the frame. */
  aspect?: number;
  onApply: (data: Blob) => void;
  onCancel: () => void;
};

const AREA_HEIGHT = 340;
const FRAME_MAX_HEIGHT = 300;
const FRAME_MAX_WIDTH = 440;
const JPEG_QUALITY = 0.92;

type Size = { width: number; height: number };

export function frameSize(aspect: number): Size {
  let height = FRAME_MAX_HEIGHT;
  let width = height * aspect;
  if (width > FRAME_MAX_WIDTH) {
    width = FRAME_MAX_WIDTH;
    height = width / aspect;
  }
  return { width, height };
}

/**
 * The framed area in the image's own pixels. `offset` moves the image's centre away from the
 * frame's, in screen pixels; the image always covers the frame.
 */
export function cropRect(natural: Size, frame: Size, zoom: number, offset: { x: number; y: number }) {
  const scale = Math.max(frame.width / natural.width, frame.height / natural.height) * zoom;
  const limitX = (natural.width * scale - frame.width) / 2;
  const limitY = (natural.height * scale - frame.height) / 2;
  const dx = Math.max(-limitX, Math.min(limitX, offset.x));
  const dy = Math.max(-limitY, Math.min(limitY, offset.y));
  return { sx: (limitX - dx) / scale, sy: (limitY - dy) / scale, sw: frame.width / scale, sh: frame.height / scale, scale, dx, dy };
}

function encode(img: HTMLImageElement, r: ReturnType<typeof cropRect>): Promise<Blob> {
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.round(r.sw));
  canvas.height = Math.max(1, Math.round(r.sh));
  const g = canvas.getContext("2d");
  if (!g) return Promise.reject(new Error("no canvas"));
  g.drawImage(img, r.sx, r.sy, r.sw, r.sh, 0, 0, canvas.width, canvas.height);
  return new Promise((ok, fail) => canvas.toBlob((b) => (b ? ok(b) : fail(new Error("encoding failed"))), "image/jpeg", JPEG_QUALITY));
}

export function ImageCropper({ isOpen, image, shape = "round", aspect = 1, onApply, onCancel }: ImageCropperProps) {
  const { t } = useLingui();
  const imgRef = useRef<HTMLImageElement>(null);
  const drag = useRef<{ x: number; y: number; from: { x: number; y: number } } | null>(null);
  const [natural, setNatural] = useState<Size | null>(null);
  const [zoom, setZoom] = useState(1);
  const [offset, setOffset] = useState({ x: 0, y: 0 });
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const frame = frameSize(aspect);

  useEffect(() => {
    setNatural(null);
    setZoom(1);
    setOffset({ x: 0, y: 0 });
    setError(null);
  }, [image]);

  const rect = natural ? cropRect(natural, frame, zoom, offset) : null;

  const onDown = (e: PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0 || !rect) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    drag.current = { x: e.clientX, y: e.clientY, from: { x: rect.dx, y: rect.dy } };
  };
  const onMove = (e: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (d) setOffset({ x: d.from.x + e.clientX - d.x, y: d.from.y + e.clientY - d.y });
  };
  const onUp = () => {
    drag.current = null;
  };

  const apply = async () => {
    const img = imgRef.current;
    if (!img || !rect) return;
    setBusy(true);
    try {
      onApply(await encode(img, rect));
    } catch {
      setError(t`Couldn't crop that image`);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      isOpen={isOpen}
      onClose={onCancel}
      title={shape === "rect" ? t`Crop banner` : t`Crop avatar`}
      footer={
        <>
          <button type="button" className="button" onClick={onCancel}>
            {t`Cancel`}
          </button>
          <button type="button" className="button button-primary" disabled={!rect || busy} onClick={() => void apply()}>
            {t`Apply`}
          </button>
        </>
      }
    >
      <div
        className="image-cropper-area"
        style={{ height: AREA_HEIGHT }}
        onPointerDown={onDown}
        onPointerMove={onMove}
        onPointerUp={onUp}
        onPointerCancel={onUp}
      >
        <img
          ref={imgRef}
          src={image}
          alt=""
          draggable={false}
          className="image-cropper-image"
          style={
            natural && rect
              ? { width: natural.width * rect.scale, height: natural.height * rect.scale, transform: `translate(-50%, -50%) translate(${rect.dx}px, ${rect.dy}px)` }
              : { visibility: "hidden" }
          }
          onLoad={(e) => setNatural({ width: e.currentTarget.naturalWidth, height: e.currentTarget.naturalHeight })}
          onError={() => setError(t`Couldn't crop that image`)}
        />
        <div className={`image-cropper-frame image-cropper-${shape}`} style={{ width: frame.width, height: frame.height }} />
      </div>
      <label className="image-cropper-zoom">
        <span>{t`Zoom`}</span>
        <input type="range" min={1} max={3} step={0.01} value={zoom} onChange={(e) => setZoom(Number(e.target.value))} />
      </label>
      {error && (
        <p className="image-cropper-error" role="alert">
          {error}
        </p>
      )}
    </Modal>
  );
}
