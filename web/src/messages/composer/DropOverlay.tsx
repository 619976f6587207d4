// Shown over a conversation while files are dragged over it.
import { useLingui } from "@lingui/react/macro";
import "./composer.css";

export function DropOverlay() {
  const { t } = useLingui();
  return (
    <div className="drop-overlay" role="status">
      {t`Drop files to upload`}
    </div>
  );
}
