// Device fingerprint sent with sign-ins. The library is loaded on first use with its
// usage reports to the vendor switched off; sign-in never waits more than 4 s for it.
import { createLogger } from "../logger";

const log = createLogger("Fingerprint");
const TIMEOUT_MS = 4000;

type Agent = { get(): Promise<{ visitorId?: unknown }> };
export type AgentLoader = () => Promise<Agent>;

const defaultLoader: AgentLoader = async () => {
  const fp = await import("@fingerprintjs/fingerprintjs");
  return fp.load({ monitoring: false });
};

let loader: AgentLoader = defaultLoader;
let pending: Promise<string> | null = null;

async function compute(): Promise<string> {
  try {
    const agent = await loader();
    const result = await agent.get();
    return typeof result?.visitorId === "string" ? result.visitorId : "";
  } catch (e) {
    log.warn("fingerprint compute failed (failing open):", e);
    return "";
  }
}

/** The fingerprint, computed once per page; "" when it fails or takes over 4 s. */
export function getDeviceFingerprint(): Promise<string> {
  pending ??= Promise.race([
    compute(),
    new Promise<string>((resolve) => setTimeout(() => resolve(""), TIMEOUT_MS)),
  ]);
  return pending;
}

/** Unit tests only: a stand-in library, and a fresh computation. */
export function setFingerprintLoaderForTests(l: AgentLoader | null): void {
  loader = l ?? defaultLoader;
  pending = null;
}
