// Settings › Game integrations: the supported games, each switched on or off, and what it does.
import { useEffect, useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { showErrorToast, showSuccessToast } from "../ui/dialogs";
import { kitClass, SettingsNotice, SettingsRow, SettingsSection, SettingsSwitch } from "../ui/settingsKit";
import { featureText, installIntegration, reloadRegistry, setFeature, uninstallIntegration } from "./gameIntegrations";
import { integrationHooks } from "./integrationHooks";
import { integrationStore, isFeatureOn, useIntegrationStore, type IntegrationManifest } from "./integrationStore";

function GameSection({ manifest }: { manifest: IntegrationManifest }) {
  const { t } = useLingui();
  const name = manifest.name;
  const view = useIntegrationStore((s) => s.installed[manifest.id]);
  const live = useIntegrationStore((s) => s.live[manifest.id]);
  useIntegrationStore((s) => s.features[manifest.id]);
  const [busy, setBusy] = useState(false);
  const installed = !!view;

  const act = async (work: () => Promise<unknown>, ok: string, failed: string) => {
    setBusy(true);
    try {
      await work();
      showSuccessToast(ok);
    } catch (e) {
      showErrorToast(typeof e === "string" ? e : failed);
    } finally {
      setBusy(false);
    }
  };
  const turnOn = () => act(() => installIntegration(manifest), t`${name} is on. Start the game — or restart it — to finish.`, t`Couldn't set up ${name}.`);
  const setUpAgain = () => act(() => installIntegration(manifest), t`${name} is set up again. Restart the game to finish.`, t`Couldn't set up ${name}.`);
  const turnOff = () => act(() => uninstallIntegration(manifest.id), t`${name} is off. It stops reporting the next time the game starts.`, t`Couldn't turn off ${name}.`);

  let hint: string;
  if (!view) hint = t`Turn it on, then start (or restart) the game.`;
  else if (!view.cfgPresent) hint = t`The game's setup file is gone — a reinstall or a file check in Steam removes it.`;
  else if (live) hint = `${live.details ?? ""}${live.state ? ` — ${live.state}` : ""}`;
  else hint = t`On. Waiting for the game — if it was running when you turned this on, restart it.`;

  const changeFeature = (featureId: string, on: boolean) => {
    setFeature(manifest.id, featureId, on);
    if (!on && featureId === "status") integrationHooks.clearRichActivity();
    if (!on && featureId === "squad") integrationHooks.stopSharingSquadState();
  };
  const destination = integrationHooks.rememberedDestinationLabel(manifest.id);
  const [, redraw] = useState(0);

  return (
    <SettingsSection heading={name}>
      <SettingsRow
        title={t`Enable ${name} integration`}
        hint={hint}
        controls={<SettingsSwitch label={t`Enable ${name} integration`} checked={installed} disabled={busy} onChange={(on) => void (on ? turnOn() : turnOff())} />}
      >
        {view && !view.cfgPresent && (
          <button type="button" className={kitClass.button} disabled={busy} onClick={() => void setUpAgain()}>
            {t`Set up again`}
          </button>
        )}
      </SettingsRow>
      {installed &&
        (manifest.features ?? []).map((f) => {
          const text = featureText(f);
          const on = isFeatureOn(manifest.id, f.id);
          return (
            <div key={f.id}>
              <SettingsRow
                title={text.title}
                hint={text.description}
                controls={<SettingsSwitch label={text.title} checked={on} disabled={busy} onChange={(v) => changeFeature(f.id, v)} />}
              />
              {f.id === "recaps" && on && (
                <SettingsRow
                  title={t`Recaps go to`}
                  hint={destination ?? t`Corvel asks where, after each match.`}
                  controls={
                    destination !== null ? (
                      <button
                        type="button"
                        className={kitClass.button}
                        disabled={busy}
                        onClick={() => {
                          integrationHooks.forgetDestination(manifest.id);
                          redraw((n) => n + 1);
                        }}
                      >
                        {t`Ask each time`}
                      </button>
                    ) : undefined
                  }
                />
              )}
            </div>
          );
        })}
    </SettingsSection>
  );
}

export default function IntegrationsTab() {
  const { t } = useLingui();
  const registry = useIntegrationStore((s) => s.registry);
  const loaded = useIntegrationStore((s) => s.registryLoaded);
  const error = useIntegrationStore((s) => s.registryError);
  const [reloading, setReloading] = useState(false);
  const tried = useRef(false);

  const reload = () => {
    setReloading(true);
    void reloadRegistry()
      .catch(() => {})
      .finally(() => setReloading(false));
  };
  useEffect(() => {
    const s = integrationStore.getState();
    if (tried.current || !s.registryLoaded || s.registry.length > 0) return;
    tried.current = true;
    reload();
  }, []);

  let content;
  if (!loaded || reloading) content = <SettingsNotice tone="info">{t`Loading the games Corvel works with…`}</SettingsNotice>;
  else if (registry.length === 0)
    content = (
      <>
        <SettingsNotice tone="info">
          <div>{t`Couldn't load the list of supported games.`}</div>
          {error && <div className="integrations-tab-error">{error}</div>}
        </SettingsNotice>
        <button type="button" className={kitClass.button} onClick={reload}>
          {t`Try again`}
        </button>
      </>
    );
  else content = registry.map((m) => <GameSection key={m.id} manifest={m} />);
  return <div data-settings-tab="games">{content}</div>;
}
