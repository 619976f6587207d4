// Canvas work for the account pictures: the cropper's result and the shrink before upload,
// both as JPEG at quality 0.9.
import { jpegName, resizeTarget, type ResizeKind } from "./accountForm";

const QUALITY = 0.9;

export function canvasToJpeg(canvas: HTMLCanvasElement, name: string): Promise<File> {
  return new Promise((ok, fail) => {
    canvas.toBlob(
      (blob) => (blob ? ok(new File([blob], name, { type: "image/jpeg" })) : fail(new Error("The picture could not be encoded"))),
      "image/jpeg",
      QUALITY,
    );
  });
}

function loadImage(file: Blob): Promise<HTMLImageElement> {
  const url = URL.createObjectURL(file);
  return new Promise<HTMLImageElement>((ok, fail) => {
    const img = new Image();
    img.onload = () => ok(img);
    img.onerror = () => fail(new Error("The picture could not be read"));
    img.src = url;
  }).finally(() => URL.revokeObjectURL(url));
}

/** The file as it is uploaded: shrunk and re-encoded when it is above its kind's limit. */
export async function shrinkForUpload(kind: ResizeKind, file: File): Promise<File> {
  const img = await loadImage(file);
  const size = resizeTarget(kind, file.size, img.naturalWidth, img.naturalHeight);
  if (!size) return file;
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const g = canvas.getContext("2d");
  if (!g) return file;
  g.drawImage(img, 0, 0, size.width, size.height);
  return canvasToJpeg(canvas, jpegName(file.name));
}

/** Whether the file is above its kind's shrink limit (the toast says so before the work). */
export const needsShrink = (kind: ResizeKind, file: File) => resizeTarget(kind, file.size, 1, 1) !== null;
