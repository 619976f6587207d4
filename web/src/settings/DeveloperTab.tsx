// Settings › Developer Mode.
import { useLingui } from "@lingui/react/macro";
import { setDeveloperMode, useDeveloperMode } from "../core/developerMode";
import { SettingsRow, SettingsSection, SettingsSwitch } from "../ui/settingsKit";

export default function DeveloperTab() {
  const { t } = useLingui();
  const enabled = useDeveloperMode();
  return (
    <div data-settings-tab="developer">
      <SettingsSection>
        <SettingsRow
          title={t`Enable Developer Mode`}
          hint={
            <>
              {t`Adds "Copy ID" to right-click menus for messages, servers, channels, categories, roles and users. Useful for bots and moderation.`}
              <span className="settings-hint-line">{t`This setting applies to this device only.`}</span>
            </>
          }
          controls={<SettingsSwitch label={t`Toggle developer mode`} checked={enabled} onChange={setDeveloperMode} />}
        />
      </SettingsSection>
    </div>
  );
}
