// The banner and the overlay, fed by one reading of the connection status.
import { ConnectionBanner } from "./ConnectionBanner";
import { ConnectionOverlay } from "./ConnectionOverlay";
import { useConnectionStatus } from "../../core/gateway/useConnectionStatus";

export function ConnectionNotices() {
  const status = useConnectionStatus();
  return (
    <>
      <ConnectionBanner status={status} />
      <ConnectionOverlay status={status} />
    </>
  );
}
