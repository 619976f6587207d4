// Settings › Desktop Settings: start with the session, start minimized, close to the tray,
// and game activity.
import { useLingui } from "@lingui/react/macro";
import { SettingsNotice, SettingsRow, SettingsSection, SettingsSwitch } from "../ui/settingsKit";
import { changeAutostart, changeCloseToTray, changeGameActivity, changeStartMinimized, useDesktopSwitches } from "./desktopSwitches";

export default function DesktopTab() {
  const { t } = useLingui();
  const s = useDesktopSwitches((x) => x);
  return (
    <div data-settings-tab="desktop">
      <SettingsSection heading={t`Startup and tray`}>
        <SettingsRow
          title={t`Launch on Startup`}
          hint={t`Automatically start Corvel when you log in to your computer`}
          controls={<SettingsSwitch label={t`Launch on Startup`} checked={s.autostart} disabled={s.autostartBusy} onChange={(v) => void changeAutostart(v)} />}
        />
        <SettingsRow
          title={t`Start Minimized`}
          hint={t`When launched, Corvel starts in the background so it stays out of your way`}
          controls={<SettingsSwitch label={t`Start Minimized`} checked={s.startMinimized} onChange={(v) => void changeStartMinimized(v)} />}
        />
        <SettingsRow
          title={t`Close Button Minimizes to Tray`}
          hint={t`Hitting X will make Corvel sit back and relax in your system tray when you close the app`}
          controls={<SettingsSwitch label={t`Close Button Minimizes to Tray`} checked={s.closeToTray} onChange={(v) => void changeCloseToTray(v)} />}
        >
          {s.trayMissing ? <SettingsNotice tone="error">{t`No system tray was found, so the window can't be hidden to it.`}</SettingsNotice> : null}
        </SettingsRow>
      </SettingsSection>
      <SettingsSection heading={t`Activity`}>
        <SettingsRow
          title={t`Game Activity`}
          hint={t`Detect running games and show "Playing" status on your profile`}
          controls={<SettingsSwitch label={t`Game Activity`} checked={s.gameActivity} onChange={changeGameActivity} />}
        />
      </SettingsSection>
    </div>
  );
}
