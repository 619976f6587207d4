// Stand-in for the application root until routing lands: toasts, dialogs and a
// signed-out view, with the test-build hooks.
import { useEffect, useState } from "react";
import { Toaster } from "sonner";
import { DialogHost, openConfirmDialog, openPromptDialog, showAlert, showToast } from "./dialogs";
import { TEST_HOOKS } from "./config";
import { hideSplash } from "./splash";
import { registerTestHook } from "./testHooks";

function ThrowInRender() {
  const [armed, setArmed] = useState(false);
  useEffect(() => registerTestHook("throwInRender", () => setArmed(true)), []);
  if (armed) throw new Error("Render failure requested by a test");
  return null;
}

if (TEST_HOOKS) {
  registerTestHook("dialogs", { openConfirmDialog, openPromptDialog, showAlert, showToast });
}

export function PlaceholderRoot() {
  useEffect(() => {
    performance.mark("corvel:root-render");
    hideSplash();
  }, []);
  return (
    <>
      <main className="placeholder-view" data-view="signed-out" />
      <Toaster position="bottom-right" theme="dark" />
      <DialogHost />
      {TEST_HOOKS && <ThrowInRender />}
    </>
  );
}
