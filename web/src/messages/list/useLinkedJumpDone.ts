// After a `?msg=` link was followed: a message that could not be found is said so, and the
// key leaves the address so the same link can be followed again.
import { useCallback } from "react";
import { useSearchParams } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { showErrorToast } from "../../ui/dialogs";

export function useLinkedJumpDone(): (messageId: string, found: boolean) => void {
  const { t } = useLingui();
  const [, setSearch] = useSearchParams();
  return useCallback(
    (_id: string, found: boolean) => {
      if (!found) showErrorToast(t`Couldn't load that message. Try again.`);
      setSearch(
        (prev) => {
          const next = new URLSearchParams(prev);
          next.delete("msg");
          return next;
        },
        { replace: true },
      );
    },
    [setSearch, t],
  );
}
