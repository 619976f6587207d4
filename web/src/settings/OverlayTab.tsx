// Settings › Overlay: the overlays' switch and the voice overlay's corner.
import { useRef, useState, type KeyboardEvent } from "react";
import { useLingui } from "@lingui/react/macro";
import { isDesktopHost } from "../host";
import { startChatOverlay, stopChatOverlay } from "../messages";
import { OVERLAY_CORNERS, isOverlayEnabled, setOverlayEnabled, setOverlayPosition, type OverlayCorner } from "../overlay";
import { SettingsRow, SettingsSection, SettingsSwitch } from "../ui/settingsKit";
import { CORNER_LABELS, chosenCorner, cornerAfterKey } from "./overlayCorners";

const commands = () => import("../host/commands");

async function applyEnabled(enabled: boolean): Promise<void> {
  setOverlayEnabled(enabled);
  if (!enabled && isDesktopHost()) await (await commands()).hideOverlay().catch(() => {});
  if (enabled) await startChatOverlay();
  else stopChatOverlay();
}

function applyCorner(corner: OverlayCorner): void {
  setOverlayPosition(corner);
  // Shown at once, so the user sees where it goes even outside a call.
  if (isDesktopHost()) void commands().then((c) => c.showOverlay(corner).catch(() => {}));
}

function CornerPicker() {
  const { t, i18n } = useLingui();
  const [corner, setCorner] = useState<OverlayCorner>(() => chosenCorner());
  const buttons = useRef(new Map<OverlayCorner, HTMLButtonElement>());
  const choose = (c: OverlayCorner) => {
    setCorner(c);
    applyCorner(c);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    const next = cornerAfterKey(corner, e.key);
    if (!next) return;
    e.preventDefault();
    choose(next);
    buttons.current.get(next)?.focus();
  };
  return (
    <div className="settings-corner-grid" role="radiogroup" aria-label={t`Overlay Position`} onKeyDown={onKeyDown}>
      {OVERLAY_CORNERS.map((c) => (
        <button
          key={c}
          ref={(el) => {
            if (el) buttons.current.set(c, el);
            else buttons.current.delete(c);
          }}
          type="button"
          role="radio"
          aria-checked={c === corner}
          tabIndex={c === corner ? 0 : -1}
          className={`settings-corner${c === corner ? " settings-corner-selected" : ""}`}
          data-corner={c}
          onClick={() => choose(c)}
        >
          {i18n._(CORNER_LABELS[c])}
        </button>
      ))}
    </div>
  );
}

export default function OverlayTab() {
  const { t } = useLingui();
  const [enabled, setEnabled] = useState(isOverlayEnabled);
  const onChange = (v: boolean) => {
    setEnabled(v);
    void applyEnabled(v);
  };
  const key = "`";
  return (
    <div data-settings-tab="overlay">
      <SettingsSection>
        <SettingsRow
          title={t`Enable Overlay`}
          hint={t`Shows who is talking while you are in a call, and lets you chat over a borderless or windowed game: press Shift + ${key} to open the chat and again (or Esc) to put it away.`}
          controls={<SettingsSwitch label={t`Enable Overlay`} checked={enabled} onChange={onChange} />}
        />
        {enabled && (
          <SettingsRow title={t`Overlay Position`} hint={t`Choose which corner the overlay appears in`}>
            <CornerPicker />
          </SettingsRow>
        )}
      </SettingsSection>
    </div>
  );
}
