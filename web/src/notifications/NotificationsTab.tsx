// Settings › Notifications: this device's permission and push switch, the two sounds, and the
// switches that apply everywhere. Preference switches are the same store DMs & Calls uses.
import { useEffect, useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { SettingsRow, SettingsSection, SettingsSwitch, kitClass } from "../ui/settingsKit";
import { showErrorToast, showSuccessToast } from "../ui/dialogs";
import { getPermissionStatus, openNotificationSettings, type PermissionStatus } from "./notificationService";
import {
  MAX_SOUND_SECONDS,
  getSoundPrefs,
  playNotificationSound,
  resetSound,
  setCustomSound,
  setSoundEnabled,
  type SoundError,
  type SoundKind,
} from "./notificationSounds";
import { updatePreference, useNotificationPrefs, type NotificationPreferences } from "./store";
import { enablePushNotifications } from "./webPush";
import { CheckIcon } from "../ui/icons";
import "./notificationsTab.css";

type SwitchKey = "globalMuted" | "mobilePush" | "suppressEveryone" | "suppressRoles";

function PreferenceSwitch({ name, title, hint }: { name: SwitchKey; title: string; hint: string }) {
  const value = useNotificationPrefs((s) => s.preferences[name]);
  const saving = useNotificationPrefs((s) => s.saving > 0);
  const muted = useNotificationPrefs((s) => s.preferences.globalMuted);
  const disabled = saving || (name !== "globalMuted" && muted);
  return (
    <div data-pref={name}>
      <SettingsRow
        title={title}
        hint={hint}
        controls={<SettingsSwitch label={title} checked={value} disabled={disabled} onChange={(v) => void updatePreference(name, v as NotificationPreferences[SwitchKey])} />}
      />
    </div>
  );
}

function DeviceSection() {
  const { t } = useLingui();
  const [status, setStatus] = useState<PermissionStatus | null>(null);
  const [busy, setBusy] = useState(false);
  const reread = () => getPermissionStatus().then(setStatus, () => setStatus("unknown"));
  useEffect(() => {
    void reread();
  }, []);
  const enable = async () => {
    setBusy(true);
    try {
      const result = await enablePushNotifications();
      if (result === "granted") showSuccessToast(t`Notifications enabled!`);
      else if (result === "denied" && !(await openNotificationSettings())) showErrorToast(t`Notification permission was denied.`);
    } finally {
      setBusy(false);
      void reread();
    }
  };
  const hint =
    status === "granted"
      ? t`Notifications are enabled on this device.`
      : status === "denied"
        ? t`Notifications are blocked on this device.`
        : t`Notifications have not been enabled yet.`;
  return (
    <SettingsSection heading={t`This device`}>
      <div data-row="system-notifications">
        <SettingsRow
          title={t`System Notifications`}
          hint={status === null ? null : hint}
          controls={
            status === "granted" ? (
              <span className="settings-enabled">
                <CheckIcon /> {t`Enabled`}
              </span>
            ) : (
              <button type="button" className={kitClass.primaryButton} disabled={busy || status === null} onClick={() => void enable()}>
                {t`Enable`}
              </button>
            )
          }
        />
      </div>
      <PreferenceSwitch name="mobilePush" title={t`Push Notifications`} hint={t`Receive push notifications on this device`} />
    </SettingsSection>
  );
}

function SoundRow({ kind, title }: { kind: SoundKind; title: string }) {
  const { t } = useLingui();
  const [pref, setPref] = useState(() => getSoundPrefs()[kind]);
  const [saving, setSaving] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const errors: Record<SoundError, string> = {
    "not-audio": t`That isn't an audio file.`,
    "too-big": t`Keep it under 1 MB.`,
    "too-long": t`Keep it under ${MAX_SOUND_SECONDS} seconds.`,
    unplayable: t`This file can't be played here. Try an MP3, OGG or WAV.`,
    storage: t`Couldn't save the sound on this device.`,
  };
  const choose = async (file: File | undefined) => {
    if (!file) return;
    setSaving(true);
    try {
      const error = await setCustomSound(kind, file);
      if (error) showErrorToast(errors[error] ?? errors.storage);
      else void playNotificationSound(kind, { preview: true });
    } finally {
      setPref(getSoundPrefs()[kind]);
      setSaving(false);
      if (picker.current) picker.current.value = "";
    }
  };
  const backToDefault = async () => {
    await resetSound(kind);
    setPref(getSoundPrefs()[kind]);
  };
  return (
    <div data-sound={kind}>
      <SettingsRow
        title={title}
        hint={pref.fileName ? t`Your sound: ${pref.fileName}` : t`Default sound`}
        controls={<SettingsSwitch label={t`Play a sound`} checked={pref.enabled} onChange={(v) => setPref(setSoundEnabled(kind, v)[kind])} />}
      >
        <div className="settings-sound-buttons">
          <button type="button" className={kitClass.button} onClick={() => void playNotificationSound(kind, { preview: true })}>
            {t`Play`}
          </button>
          <button type="button" className={kitClass.button} disabled={saving} onClick={() => picker.current?.click()}>
            {t`Use my own sound`}
          </button>
          {pref.fileName && (
            <button type="button" className={kitClass.button} onClick={() => void backToDefault()}>
              {t`Back to default`}
            </button>
          )}
          <input ref={picker} type="file" accept="audio/*" hidden aria-label={t`Use my own sound`} onChange={(e) => void choose(e.target.files?.[0])} />
        </div>
      </SettingsRow>
    </div>
  );
}

export default function NotificationsTab() {
  const { t } = useLingui();
  const loading = useNotificationPrefs((s) => s.isLoading);
  return (
    <div data-settings-tab="notifications" aria-busy={loading || undefined}>
      <DeviceSection />
      <SettingsSection heading={t`Sounds`}>
        <SoundRow kind="dm" title={t`Direct messages`} />
        <SoundRow kind="channel" title={t`Channels`} />
        <div className="settings-section-note">{t`Your own sounds stay on this device. Up to 1 MB and ${MAX_SOUND_SECONDS} seconds.`}</div>
      </SettingsSection>
      <SettingsSection heading={t`Everywhere`}>
        <PreferenceSwitch name="globalMuted" title={t`Mute All Notifications`} hint={t`Completely mute all notifications`} />
        <PreferenceSwitch name="suppressEveryone" title={t`Suppress @everyone and @here`} hint={t`Prevent @everyone and @here from notifying you`} />
        <PreferenceSwitch name="suppressRoles" title={t`Suppress Role Mentions`} hint={t`Prevent @role mentions from notifying you`} />
      </SettingsSection>
    </div>
  );
}
