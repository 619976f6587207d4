// The offer to set up a supported game while the user plays it, and its step-by-step dialog.
import { useEffect, useState, useSyncExternalStore } from "react";
import { useLingui } from "@lingui/react/macro";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { pathSegment } from "../core/api/paths";
import { Modal, ToggleSwitch } from "../ui/dialogs";
import { dismissSetupPrompt, featureText, installIntegration, isSnoozed } from "./gameIntegrations";
import { useIntegrationStore, type IntegrationFeature, type IntegrationManifest } from "./integrationStore";
import { getPlayingGame, subscribePlayingGame } from "./playingGame";
import { BackIcon, CloseIcon } from "../ui/icons";
import "./integrationSetup.css";

const ICONS = {
  status: "M4.9 19.1a10 10 0 0 1 0-14.2M19.1 4.9a10 10 0 0 1 0 14.2M7.8 16.2a6 6 0 0 1 0-8.4M16.2 7.8a6 6 0 0 1 0 8.4M12 13a1 1 0 1 0 0-2 1 1 0 0 0 0 2z",
  recaps: "M8 21h8M12 17v4M7 4h10v5a5 5 0 0 1-10 0zM7 6H4a3 3 0 0 0 3 4M17 6h3a3 3 0 0 1-3 4",
  squad: "M9 11a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM3 20a6 6 0 0 1 12 0M17 11a2.5 2.5 0 1 0 0-5M16.5 14.5A5 5 0 0 1 21 20",
  game: "M6 8h12a4 4 0 0 1 4 4v1a3 3 0 0 1-5.5 1.7L15 13H9l-1.5 1.7A3 3 0 0 1 2 13v-1a4 4 0 0 1 4-4zM8 10v3M6.5 11.5h3",
} as const;

function StepIcon({ feature }: { feature?: IntegrationFeature }) {
  const id = feature?.id;
  const path = id === "status" || id === "recaps" || id === "squad" ? ICONS[id] : ICONS.game;
  return (
    <div className="integration-setup-plate">
      <svg viewBox="0 0 24 24" width="38" height="38" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round">
        <path d={path} />
      </svg>
    </div>
  );
}

const twoDigits = (n: number) => (n < 10 ? `0${n}` : String(n));

function heroUrl(steamAppId: string | undefined): string | null {
  try {
    return `${API_ENDPOINTS.BASE_URL}/api/game-art/steam/${pathSegment(steamAppId)}/hero`;
  } catch {
    return null;
  }
}

export function IntegrationSetupDialog({ manifest, onClose }: { manifest: IntegrationManifest; onClose: (forever: boolean) => void }) {
  const { t } = useLingui();
  const name = manifest.name;
  const installed = useIntegrationStore((s) => !!s.installed[manifest.id]);
  const features = manifest.features ?? [];
  const count = features.length + 2;
  const [step, setStep] = useState(0);
  const [direction, setDirection] = useState<1 | -1>(1);
  const [enabling, setEnabling] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [heroFailed, setHeroFailed] = useState(false);

  const go = (to: number) => {
    if (to < 0 || to >= count || to === step) return;
    setDirection(to > step ? 1 : -1);
    setStep(to);
  };
  const close = () => {
    if (!enabling) onClose(false);
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "ArrowRight") go(step + 1);
      else if (e.key === "ArrowLeft") go(step - 1);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const enable = async () => {
    if (installed || enabling) return;
    setError(null);
    setEnabling(true);
    try {
      await installIntegration(manifest);
    } catch (e) {
      setError(typeof e === "string" ? e : t`Couldn't set up ${name}. Try again from Settings → Game integrations.`);
    } finally {
      setEnabling(false);
    }
  };

  const feature = step >= 1 && step <= features.length ? features[step - 1] : undefined;
  const last = step === count - 1;
  const hero = step === 0 && !heroFailed ? heroUrl(manifest.match?.steamAppIds?.[0]) : null;

  let heading: string;
  let body: string | null;
  if (step === 0) {
    heading = t`We noticed you're playing ${name}`;
    body = t`Corvel can do a few things while you play it. Here's what turning it on gives you and your squad.`;
  } else if (feature) {
    const text = featureText(feature);
    heading = text.title;
    body = text.description;
  } else {
    heading = installed ? t`You're set` : t`Turn it on?`;
    body = null;
  }

  return (
    <Modal isOpen onClose={close} aria-label={t`Corvel works with ${name}`} bare dismissable={!enabling} className="integration-setup">
      <div className="integration-setup-art">
        {hero ? <img className="integration-setup-hero" src={hero} alt="" onError={() => setHeroFailed(true)} /> : <StepIcon feature={feature} />}
        <button type="button" className="integration-setup-close" aria-label={t`Close`} disabled={enabling} onClick={close}>
          <CloseIcon />
        </button>
      </div>
      <div key={step} className={`integration-setup-step integration-setup-step-${direction > 0 ? "forward" : "back"}`}>
        <div className="integration-setup-kicker">
          {name} · {twoDigits(step + 1)}/{twoDigits(count)}
        </div>
        <h2 className="integration-setup-heading">{heading}</h2>
        {body !== null && <p className="integration-setup-text">{body}</p>}
        {last && (
          <>
            <div className="integration-setup-enable">
              <div className="integration-setup-enable-text">
                <div className="integration-setup-enable-title">{t`Enable ${name} integration`}</div>
                <div className="integration-setup-enable-hint">
                  {installed
                    ? t`Restart ${name} to finish — it reads this when it starts.`
                    : t`Uses the game's official data feed. Each part can be switched off in Settings → Game integrations.`}
                </div>
              </div>
              {enabling ? (
                <span className="integration-setup-spinner" role="progressbar" aria-label={t`Enabling`} />
              ) : (
                <ToggleSwitch label={t`Enable ${name} integration`} checked={installed} disabled={installed} onChange={(on) => on && void enable()} />
              )}
            </div>
            {error && (
              <div className="integration-setup-error" role="alert">
                {error}
              </div>
            )}
            {!installed && (
              <button type="button" className="integration-setup-never" disabled={enabling} onClick={() => onClose(true)}>
                {t`Don't ask again`}
              </button>
            )}
          </>
        )}
      </div>
      <div className="integration-setup-footer">
        <button type="button" className="integration-setup-button" disabled={enabling} onClick={close}>
          {installed ? t`Close` : t`Skip`}
        </button>
        <div className="integration-setup-dots">
          {Array.from({ length: count }, (_, i) => (
            <span key={i} className={`integration-setup-dot${i === step ? " integration-setup-dot-current" : ""}`} onClick={() => go(i)} />
          ))}
        </div>
        <div className="integration-setup-nav">
          {step > 0 && (
            <button type="button" className="integration-setup-button" aria-label={t`Back`} disabled={enabling} onClick={() => go(step - 1)}>
              <BackIcon />
            </button>
          )}
          {!last && (
            <button type="button" className="integration-setup-button integration-setup-button-primary" onClick={() => go(step + 1)}>
              {t`Next`}
            </button>
          )}
          {last && installed && (
            <button type="button" className="integration-setup-button integration-setup-button-primary" onClick={() => onClose(false)}>
              {t`Done`}
            </button>
          )}
        </div>
      </div>
    </Modal>
  );
}

/** Mounted for a signed-in user: offers the dialog for the supported game being played. */
export function IntegrationSetupPrompt() {
  const playing = useSyncExternalStore(subscribePlayingGame, getPlayingGame);
  const registry = useIntegrationStore((s) => s.registry);
  const installed = useIntegrationStore((s) => s.installed);
  useIntegrationStore((s) => s.dismissed);
  // Enabled from the dialog: it stays open on its last step.
  const [enabledHere, setEnabledHere] = useState<string | null>(null);
  const steamAppId = playing?.steamAppId;
  const candidate = steamAppId ? registry.find((m) => m.match?.steamAppIds?.includes(steamAppId)) : undefined;
  const wasInstalled = candidate ? !!installed[candidate.id] : false;

  useEffect(() => {
    // The dialog that stays open after enabling is the one showing when the install lands.
    if (candidate && !wasInstalled) setEnabledHere(candidate.id);
  }, [candidate, wasInstalled]);

  if (!candidate || isSnoozed(candidate.id)) return null;
  if (wasInstalled && enabledHere !== candidate.id) return null;
  return (
    <IntegrationSetupDialog
      key={candidate.id}
      manifest={candidate}
      onClose={(forever) => {
        dismissSetupPrompt(candidate.id, forever);
        setEnabledHere(null);
      }}
    />
  );
}
