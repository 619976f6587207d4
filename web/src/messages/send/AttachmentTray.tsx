// The forum post composer's attachment tray: the chosen files with previews, checked as they
// are added. Previews are object URLs, released whenever the list changes.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { checkTrayFiles } from "./fileChecks";
import { CloseIcon } from "../../ui/icons";
import "./attachmentTray.css";

export function useAttachmentTray(canAttach: boolean) {
  const [files, setFiles] = useState<File[]>([]);
  const [errors, setErrors] = useState<string[]>([]);
  const previews = useMemo(() => files.map((f) => URL.createObjectURL(f)), [files]);
  useEffect(() => () => previews.forEach((u) => URL.revokeObjectURL(u)), [previews]);

  const add = useCallback(
    (added: readonly File[]) => {
      setFiles((present) => {
        const out = checkTrayFiles(present, added, canAttach);
        setErrors(out.errors);
        return out.files.length === present.length && out.files.every((f, i) => f === present[i]) ? present : out.files;
      });
    },
    [canAttach],
  );
  const remove = useCallback((index: number) => setFiles((present) => present.filter((_, i) => i !== index)), []);
  const clear = useCallback(() => {
    setFiles([]);
    setErrors([]);
  }, []);
  return { files, previews, errors, add, remove, clear };
}

export type AttachmentTrayProps = { tray: ReturnType<typeof useAttachmentTray> };

export function AttachmentTray({ tray }: AttachmentTrayProps) {
  const { t } = useLingui();
  if (tray.files.length === 0 && tray.errors.length === 0) return null;
  return (
    <div className="attachment-tray">
      {tray.errors.map((e) => (
        <p key={e} className="attachment-tray-error" role="alert">
          {e}
        </p>
      ))}
      <ul className="attachment-tray-files">
        {tray.files.map((f, i) => (
          <li key={`${f.name}:${f.size}:${f.lastModified}`} className="attachment-tray-file">
            {f.type.startsWith("image/") ? <img src={tray.previews[i]} alt="" /> : <span className="attachment-tray-name">{f.name}</span>}
            <button type="button" className="attachment-tray-remove" aria-label={t`Remove`} onClick={() => tray.remove(i)}>
              <CloseIcon />
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
