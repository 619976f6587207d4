// Settings › DMs & Calls: who may start a conversation with the user, and who may call.
import { useLingui } from "@lingui/react/macro";
import { updatePreference, useNotificationPrefs, type CallPermission, type DmPrivacy } from "../notifications";
import { SettingsRow, SettingsSection, SettingsSelect } from "../ui/settingsKit";

export default function DmsTab() {
  const { t } = useLingui();
  const loading = useNotificationPrefs((s) => s.isLoading);
  const saving = useNotificationPrefs((s) => s.saving > 0);
  const dmPrivacy = useNotificationPrefs((s) => s.preferences.dmPrivacy);
  const callPermission = useNotificationPrefs((s) => s.preferences.callPermission);

  if (loading) {
    return (
      <div data-settings-tab="dms" aria-busy="true">
        <div className="settings-placeholder-row" />
        <div className="settings-placeholder-row" />
      </div>
    );
  }

  const explanation: Record<string, string> = {
    everyone: t`Anyone can send you a direct message, even if you don't share a server.`,
    server_members: t`Only people who share a server with you (and have DMs enabled for that server) or are your friends can message you.`,
    friends_only: t`Only people on your friends list can send you direct messages.`,
  };

  return (
    <div data-settings-tab="dms">
      <SettingsSection heading={t`Direct messages`}>
        <SettingsRow
          title={t`Who can send you direct messages`}
          hint={t`Control who is allowed to start a direct message conversation with you`}
          controls={
            <SettingsSelect aria-label={t`Who can send you direct messages`} value={dmPrivacy} disabled={saving} onChange={(e) => void updatePreference("dmPrivacy", e.target.value as DmPrivacy)}>
              <option value="everyone">{t`Everyone`}</option>
              <option value="server_members">{t`Server Members`}</option>
              <option value="friends_only">{t`Friends Only`}</option>
            </SettingsSelect>
          }
        >
          {explanation[dmPrivacy] != null && <div className="settings-row-hint" data-testid="dm-privacy-explanation">{explanation[dmPrivacy]}</div>}
        </SettingsRow>
        <div className="settings-section-note">{t`You can also control DM permissions per-server in each server's notification settings.`}</div>
      </SettingsSection>
      <SettingsSection heading={t`Calls`}>
        <SettingsRow
          title={t`Incoming DM Calls`}
          hint={t`Control who can call you directly`}
          controls={
            <SettingsSelect aria-label={t`Incoming DM Calls`} value={callPermission} disabled={saving} onChange={(e) => void updatePreference("callPermission", e.target.value as CallPermission)}>
              <option value="friends_only">{t`Friends Only`}</option>
              <option value="nobody">{t`Nobody`}</option>
            </SettingsSelect>
          }
        />
      </SettingsSection>
    </div>
  );
}
