// Test builds only: one settings tab by id, for browser tests that run before the settings
// screen hosts the tabs.
import { Suspense } from "react";
import { useParams } from "react-router";
import { TAB_CONTENTS } from "../settings/tabContents";

export default function TestSettingsPage() {
  const { tab = "" } = useParams();
  const Content = TAB_CONTENTS[tab];
  if (!Content) return null;
  return (
    <div className="test-settings-page" style={{ height: "100%", overflow: "auto", padding: 24 }}>
      <Suspense fallback={null}>
        <Content key={tab} />
      </Suspense>
    </div>
  );
}
