// The install action the indicator and the About page share: busy until the host answers,
// which it does only to refuse, since a successful install restarts the program.
import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { showErrorToast } from "../ui/dialogs";
import { failureText, installUpdateNow } from "./store";

export function useInstallUpdate(): { installing: boolean; install: () => void } {
  const { t } = useLingui();
  const [installing, setInstalling] = useState(false);
  const install = () => {
    setInstalling(true);
    installUpdateNow().catch((e: unknown) => {
      setInstalling(false);
      const reason = failureText(e);
      showErrorToast(t`Couldn't install the update: ${reason}`);
    });
  };
  return { installing, install };
}
