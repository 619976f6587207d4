// The files of the message being written, their upload progress, and while editing the
// message's own attachments.
import { useEffect, useMemo } from "react";
import { useLingui } from "@lingui/react/macro";
import type { Attachment } from "../store/types";
import { CloseIcon } from "../../ui/icons";

export type UploadEntry = { file: File; loaded: number; total: number; status: "uploading" | "processing" | "done" | "error" };

export type ComposerTrayProps = {
  files: readonly File[];
  onRemove: (index: number) => void;
  onAddMore: () => void;
  progress: readonly UploadEntry[] | null;
  onCancelUpload: () => void;
  kept?: readonly Attachment[] | null;
  onRemoveKept?: (url: string) => void;
};

const previewable = (f: File) => f.type.startsWith("image/") || f.type.startsWith("video/");

function usePreviews(files: readonly File[]): (string | null)[] {
  const urls = useMemo(() => files.map((f) => (previewable(f) ? URL.createObjectURL(f) : null)), [files]);
  useEffect(() => () => urls.forEach((u) => u && URL.revokeObjectURL(u)), [urls]);
  return urls;
}

function Tile({ file, preview, children }: { file: File; preview: string | null; children?: React.ReactNode }) {
  return (
    <div className="composer-tray__tile">
      {preview && file.type.startsWith("image/") ? (
        <img src={preview} alt="" className="composer-tray__preview" />
      ) : preview ? (
        <video src={preview} className="composer-tray__preview" muted />
      ) : (
        <div className="composer-tray__file" aria-hidden>
          {file.name.split(".").pop()?.toUpperCase()}
        </div>
      )}
      <span className="composer-tray__name">{file.name}</span>
      {children}
    </div>
  );
}

export function ComposerTray({ files, onRemove, onAddMore, progress, onCancelUpload, kept, onRemoveKept }: ComposerTrayProps) {
  const { t } = useLingui();
  const shown = useMemo(() => (progress ? progress.map((p) => p.file) : [...files]), [progress, files]);
  const previews = usePreviews(shown);
  if (progress) {
    const n = progress.length;
    return (
      <div className="composer-tray is-uploading" aria-live="polite">
        <div className="composer-tray__header">
          <span>{n === 1 ? t`Uploading 1 file` : t`Uploading ${n} files`}</span>
          <button type="button" onClick={onCancelUpload}>
            {t`Cancel upload`}
          </button>
        </div>
        <div className="composer-tray__tiles">
          {progress.map((p, i) => (
            <Tile key={i} file={p.file} preview={previews[i] ?? null}>
              {p.status === "processing" ? (
                <span className="composer-tray__state">{t`Processing`}</span>
              ) : p.status === "error" ? (
                <span className="composer-tray__state is-error">{t`Upload failed`}</span>
              ) : (
                <progress className="composer-tray__bar" max={p.total || 1} value={p.status === "done" ? p.total || 1 : p.loaded} />
              )}
            </Tile>
          ))}
        </div>
      </div>
    );
  }
  if (files.length === 0 && !kept?.length) return null;
  return (
    <div className="composer-tray">
      {kept && kept.length > 0 && (
        <div className="composer-tray__kept">
          <span className="composer-tray__label">{t`Attachments on this message`}</span>
          {kept.map((a) => {
            const name = a.filename;
            return (
              <span key={a.url ?? name} className="composer-tray__chip">
                {name}
                <button type="button" aria-label={t`Remove ${name}`} onClick={() => a.url && onRemoveKept?.(a.url)}>
                  <CloseIcon />
                </button>
              </span>
            );
          })}
        </div>
      )}
      {files.length > 0 && (
        <div className="composer-tray__tiles">
          {files.map((f, i) => {
            const name = f.name;
            return (
              <Tile key={`${name}-${f.size}-${f.lastModified}-${i}`} file={f} preview={previews[i] ?? null}>
                <button type="button" className="composer-tray__remove" aria-label={t`Remove ${name}`} data-tip={t`Remove ${name}`} onClick={() => onRemove(i)}>
                  <CloseIcon />
                </button>
              </Tile>
            );
          })}
          <button type="button" className="composer-tray__add" onClick={onAddMore}>
            {t`Add More`}
          </button>
        </div>
      )}
    </div>
  );
}
