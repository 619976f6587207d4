// The About tab loads its page on first opening, with a placeholder meanwhile.
import { lazy, Suspense } from "react";
import { useLingui } from "@lingui/react/macro";
import "./about.css";

const AboutPanel = lazy(() => import("./AboutPanel"));

function Loading() {
  const { t } = useLingui();
  return (
    <div className="about-loading" role="status">
      {t`Loading…`}
    </div>
  );
}

export function AboutTab() {
  return (
    <Suspense fallback={<Loading />}>
      <AboutPanel />
    </Suspense>
  );
}
