// The cropper dialog: a square with a round mask for the avatar, 352 : 104 for the banner.
import { useEffect, useRef } from "react";
import Cropper from "cropperjs";
import "cropperjs/dist/cropper.css";
import { useLingui } from "@lingui/react/macro";
import { Modal } from "../../ui/dialogs";
import { kitClass } from "../../ui/settingsKit";
import { settingsGuards } from "../settingsGuards";
import { canvasToJpeg } from "./pictures";

export type CropTarget = "avatar" | "banner";
export type CropRequest = { src: string; target: CropTarget };

export const CROP_ASPECT: Record<CropTarget, number> = { avatar: 1, banner: 352 / 104 };

export function PictureCropper({ request, onDone, onCancel }: { request: CropRequest; onDone: (file: File) => void; onCancel: () => void }) {
  const { t } = useLingui();
  const img = useRef<HTMLImageElement>(null);
  const cropper = useRef<Cropper | null>(null);

  useEffect(() => {
    settingsGuards.setState({ cropperOpen: true });
    return () => settingsGuards.setState({ cropperOpen: false });
  }, []);

  useEffect(() => {
    const el = img.current;
    if (!el) return;
    const c = new Cropper(el, { aspectRatio: CROP_ASPECT[request.target], viewMode: 1, autoCropArea: 1, background: false });
    cropper.current = c;
    return () => {
      c.destroy();
      cropper.current = null;
    };
  }, [request]);

  const apply = async () => {
    const canvas = cropper.current?.getCroppedCanvas();
    if (!canvas) return;
    onDone(await canvasToJpeg(canvas, `cropped-${request.target}.jpg`));
  };

  return (
    <Modal
      isOpen
      onClose={onCancel}
      title={t`Crop your picture`}
      size="md"
      footer={
        <>
          <button type="button" className={kitClass.button} onClick={onCancel}>
            {t`Cancel`}
          </button>
          <button type="button" className={kitClass.primaryButton} data-crop-apply onClick={() => void apply()}>
            {t`Apply`}
          </button>
        </>
      }
    >
      <div className={`account-cropper${request.target === "avatar" ? " account-cropper-round" : ""}`}>
        <img ref={img} src={request.src} alt="" />
      </div>
    </Modal>
  );
}
