// The connection's health as the banner and overlay show it, sampled once a second.
import { useEffect, useRef, useState } from "react";
import { gatewayHooks } from "./gatewayHooks";
import { useOnline } from "./onlineState";
import { socketService } from "./socketService";

export const STATUS_SAMPLE_MS = 1000;
export const GRACE_MS = 5000;
export const PERSISTENT_FAILURE_ATTEMPTS = 4;

export type ConnectionStatus = {
  online: boolean;
  connected: boolean;
  attempts: number;
  healthy: boolean;
  /**
   * Offline, or not connected after the connection was up once or its first attempt failed;
   * the first connection still under way is not a loss.
   */
  lost: boolean;
  /** Lost for 5 s without a break. */
  grace: boolean;
  inCall: boolean;
  persistentFailure: boolean;
};

type Sample = { connected: boolean; attempts: number; inCall: boolean };
const sample = (): Sample => ({
  connected: socketService.connected,
  attempts: socketService.reconnectAttempts,
  inCall: gatewayHooks.isInCall(),
});
const same = (a: Sample, b: Sample) => a.connected === b.connected && a.attempts === b.attempts && a.inCall === b.inCall;

export function useConnectionStatus(onlineOverride?: boolean): ConnectionStatus {
  const browserOnline = useOnline();
  const online = onlineOverride ?? browserOnline;
  const [s, setS] = useState(sample);
  const [grace, setGrace] = useState(false);
  const wasUp = useRef(false);

  useEffect(() => {
    const id = setInterval(() => {
      const next = sample();
      setS((prev) => (same(prev, next) ? prev : next));
    }, STATUS_SAMPLE_MS);
    return () => clearInterval(id);
  }, []);

  const healthy = online && s.connected;
  if (s.connected) wasUp.current = true;
  // A reconnection counts attempts only after a failed one, so a first attempt that fails counts too.
  const lost = !online || (!s.connected && (wasUp.current || s.attempts > 0));
  useEffect(() => {
    setGrace(false);
    if (!lost) return;
    const id = setTimeout(() => setGrace(true), GRACE_MS);
    return () => clearTimeout(id);
  }, [lost]);

  return {
    online,
    connected: s.connected,
    attempts: s.attempts,
    healthy,
    lost,
    grace,
    inCall: s.inCall,
    persistentFailure: online && !s.connected && s.attempts >= PERSISTENT_FAILURE_ATTEMPTS,
  };
}

export function bannerVisible(st: ConnectionStatus, dismissed: boolean): boolean {
  return st.lost && (!st.grace || st.inCall) && !dismissed;
}

export function overlayVisible(st: ConnectionStatus): boolean {
  return st.lost && st.grace && !st.inCall;
}
