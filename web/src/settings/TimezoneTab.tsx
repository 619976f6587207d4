// Settings › Timezone: the 12/24-hour choice for every timestamp.
import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { getTimeFormat, isTimeFormat, setTimeFormat, type TimeFormat } from "../core/timeFormat";
import { SettingsRow, SettingsSection, SettingsSelect } from "../ui/settingsKit";

export default function TimezoneTab() {
  const { t } = useLingui();
  const [format, setFormat] = useState<TimeFormat>(getTimeFormat);
  const example = format === "12h" ? t`Example: 2:30 PM` : format === "24h" ? t`Example: 14:30` : t`Uses your browser's locale setting`;
  return (
    <div data-settings-tab="timezone">
      <SettingsSection>
        <SettingsRow
          title={t`Time Format`}
          hint={
            <>
              {t`Choose how timestamps are displayed throughout the app`}
              <span className="settings-hint-line" data-testid="time-format-example">
                {example}
              </span>
            </>
          }
          controls={
            <SettingsSelect
              aria-label={t`Time Format`}
              value={format}
              onChange={(e) => {
                const v = e.target.value;
                if (!isTimeFormat(v)) return;
                setTimeFormat(v);
                setFormat(v);
              }}
            >
              <option value="auto">{t`Auto (Browser)`}</option>
              <option value="12h">{t`12 Hour`}</option>
              <option value="24h">{t`24 Hour`}</option>
            </SettingsSelect>
          }
        />
      </SettingsSection>
    </div>
  );
}
