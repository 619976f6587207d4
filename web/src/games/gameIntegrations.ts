// The signed list of supported games, the signed modules that read their reports, and the
// workers those modules run in. Nothing downloaded is trusted, cached or run before the
// host has checked its signature; a cached copy is checked again before each use.
import { t } from "@lingui/core/macro";
import { INTEGRATION_REGISTRY_URL } from "../core/config";
import { createLogger } from "../core/logger";
import { isDesktopHost, listen } from "../host";
import { getVersion } from "../host/app";
import { integrationInstallGsi, integrationsState, integrationUninstallGsi, integrationVerify } from "../host/commands";
import { checkIntegrationEvent } from "./integrationEvents";
import { integrationHooks } from "./integrationHooks";
import {
  dispatchIntegrationEvent,
  integrationStore,
  writeIntegrationPrefs,
  type IntegrationFeature,
  type IntegrationManifest,
} from "./integrationStore";
import { versionAllows } from "./versionRule";

const log = createLogger("gameIntegrations");

export const REGISTRY_CACHE_KEY = "corvel-integrations-registry";
export const moduleCacheKey = (id: string, version: string) => `corvel-integration-module:${id}@${version}`;
/** Events looked at per report; the rest of a longer reply is ignored. */
export const EVENTS_PER_REPORT = 16;
const SNOOZE_MS = 168 * 60 * 60 * 1000;
const BLOB_URL_LIFETIME_MS = 30_000;

// Appended to every module: one reply per report, an empty list whenever the module has
// nothing usable to say. `typeof` reaches a top-level `const` as well as a global property.
const MESSAGE_HANDLER = `self.onmessage = function (e) {
  var out = [];
  try {
    var api = typeof CorvelIntegration !== "undefined" ? CorvelIntegration : undefined;
    if (api && typeof api.onPayload === "function") {
      var r = api.onPayload(e.data);
      if (r) out = r;
    }
  } catch (err) {
    out = [];
  }
  try {
    self.postMessage(out);
  } catch (err) {
    self.postMessage([]);
  }
};
`;

/** What a module's worker runs: the module, a line break, then our handler. */
export const workerScript = (code: string) => `${code}\n${MESSAGE_HANDLER}`;

/** A started worker, or the mark of one being started (taken before its module downloads). */
type Slot = { worker: Worker | null };
const workers = new Map<string, Slot>();
let started = false;

// --- signatures ---------------------------------------------------------------------------

/** A signature file's text: base64 of the minisign signature, read as UTF-8; null when it is not that. */
export function decodeSignatureFile(file: string): string | null {
  try {
    const bytes = Uint8Array.from(atob(file.trim()), (c) => c.charCodeAt(0));
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

/** True only when the host confirms the signature; anything else is a failed check. */
export async function verifySigned(content: string, signatureFile: string): Promise<boolean> {
  const signature = decodeSignatureFile(signatureFile);
  if (signature === null) return false;
  try {
    return (await integrationVerify(content, signature)) === true;
  } catch {
    return false;
  }
}

async function download(url: string): Promise<string> {
  const res = await fetch(url, { cache: "no-store" });
  if (!res.ok) throw new Error(`${url}: HTTP ${res.status}`);
  return res.text();
}

type SignedCopy = { text: string; sig: string };

function readCached(key: string, field: "body" | "code"): SignedCopy | null {
  try {
    const v: unknown = JSON.parse(localStorage.getItem(key) ?? "null");
    if (typeof v !== "object" || v === null) return null;
    const o = v as Record<string, unknown>;
    return typeof o[field] === "string" && typeof o.sig === "string" ? { text: o[field] as string, sig: o.sig } : null;
  } catch {
    return null;
  }
}

function writeCached(key: string, value: Record<string, string>): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // storage full or blocked: the checked text is still used this time
  }
}

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

// --- the registry -------------------------------------------------------------------------

function acceptedEntries(text: string, appVersion: string): IntegrationManifest[] {
  const parsed = JSON.parse(text) as { integrations?: unknown };
  const list = Array.isArray(parsed?.integrations) ? (parsed.integrations as unknown[]) : [];
  return list.filter((e): e is IntegrationManifest => {
    if (typeof e !== "object" || e === null) return false;
    const m = e as Partial<IntegrationManifest>;
    return m.receiver?.type === "valve-gsi" && versionAllows(typeof m.minAppVersion === "string" ? m.minAppVersion : undefined, appVersion);
  });
}

export async function loadRegistry(): Promise<IntegrationManifest[]> {
  if (!isDesktopHost()) return [];
  const [body, sig] = await Promise.allSettled([
    download(`${INTEGRATION_REGISTRY_URL}/index.json`),
    download(`${INTEGRATION_REGISTRY_URL}/index.json.sig`),
  ]);
  let taken: string | null = null;
  let error: string | null = null;
  if (body.status === "fulfilled" && sig.status === "fulfilled") {
    if (await verifySigned(body.value, sig.value)) {
      taken = body.value;
      writeCached(REGISTRY_CACHE_KEY, { body: body.value, sig: sig.value });
    } else {
      error = t`The downloaded list failed its signature check.`;
      log.error("Integration registry signature did not verify — ignoring the download");
    }
  } else {
    const failed = body.status === "rejected" ? body.reason : (sig as PromiseRejectedResult).reason;
    error = errorText(failed);
    log.warn("Integration registry unavailable, trying the cached copy:", error);
  }
  if (taken === null) {
    const cached = readCached(REGISTRY_CACHE_KEY, "body");
    if (cached && (await verifySigned(cached.text, cached.sig))) taken = cached.text;
  }
  if (taken === null) {
    integrationStore.setState({ registryError: error, registryLoaded: true });
    return [];
  }
  integrationStore.setState({ registryError: null });
  const entries = acceptedEntries(taken, await getVersion());
  integrationStore.setState({ registry: entries, registryLoaded: true });
  return entries;
}

export async function reloadRegistry(): Promise<void> {
  const entries = await loadRegistry();
  for (const id of Object.keys(integrationStore.getState().installed)) {
    const manifest = entries.find((m) => m.id === id);
    if (!manifest) continue;
    try {
      await startWorker(manifest);
    } catch (e) {
      log.warn(`Couldn't start ${id}:`, e);
    }
  }
}

// --- modules and workers ------------------------------------------------------------------

async function moduleText(manifest: IntegrationManifest): Promise<string | null> {
  const { id, version } = manifest;
  const key = moduleCacheKey(id, version);
  const cached = readCached(key, "code");
  if (cached && (await verifySigned(cached.text, cached.sig))) return cached.text;
  const url = `${INTEGRATION_REGISTRY_URL}/${manifest.module}`;
  let code: string;
  let sig: string;
  try {
    [code, sig] = await Promise.all([download(url), download(`${url}.sig`)]);
  } catch (e) {
    log.error(`Could not download the module for ${id}:`, e);
    return null;
  }
  if (!(await verifySigned(code, sig))) {
    log.error(`Module for ${id} ${version} did not verify — not running it`);
    return null;
  }
  writeCached(key, { code, sig });
  return code;
}

function onReply(id: string, data: unknown): void {
  const list = Array.isArray(data) ? data.slice(0, EVENTS_PER_REPORT) : [];
  for (const raw of list) {
    const event = checkIntegrationEvent(raw);
    if (event) dispatchIntegrationEvent(id, event);
    else log.warn(`Integration ${id} sent an event the app doesn't accept:`, raw);
  }
}

/** Starts the integration's worker unless one runs or is starting; a running worker is never replaced. */
export async function startWorker(manifest: IntegrationManifest): Promise<void> {
  const { id, version } = manifest;
  if (workers.has(id)) return;
  // Claimed before the download, so that a reload and an install at once start one worker.
  const slot: Slot = { worker: null };
  workers.set(id, slot);
  let code: string | null = null;
  try {
    code = await moduleText(manifest);
  } finally {
    if (code === null && workers.get(id) === slot) workers.delete(id);
  }
  // Uninstalled while the module downloaded: the claim is gone and nothing starts.
  if (code === null || workers.get(id) !== slot) return;
  const url = URL.createObjectURL(new Blob([workerScript(code)], { type: "text/javascript" }));
  setTimeout(() => URL.revokeObjectURL(url), BLOB_URL_LIFETIME_MS);
  let worker: Worker;
  try {
    worker = new Worker(url);
  } catch (e) {
    workers.delete(id);
    throw e;
  }
  worker.onmessage = (e: MessageEvent) => onReply(id, e.data);
  worker.onerror = (e: ErrorEvent) => log.error(`Integration ${id} worker error:`, e.message);
  slot.worker = worker;
  log.info(`Integration ${id} ${version} running`);
}

function stopWorker(id: string): void {
  workers.get(id)?.worker?.terminate();
  workers.delete(id);
  const live = integrationStore.getState().live;
  if (live[id]) {
    const copy = { ...live };
    delete copy[id];
    integrationStore.setState({ live: copy });
  }
}

// --- installing ---------------------------------------------------------------------------

export async function refreshInstalled(): Promise<void> {
  if (!isDesktopHost()) return;
  const state = await integrationsState();
  integrationStore.setState({ installed: state?.installed ?? {}, receiverRunning: state?.receiverRunning === true });
}

/** Rejects with the host's text when the host refuses. */
export async function installIntegration(manifest: IntegrationManifest): Promise<{ cfgPath: string }> {
  const r = manifest.receiver as Record<string, unknown>;
  const result = await integrationInstallGsi({
    integrationId: manifest.id,
    steamAppId: manifest.match.steamAppIds[0],
    cfgDir: r.cfgDir as string,
    blocks: r.blocks as string[],
    throttle: r.throttle as number,
    buffer: r.buffer as number,
    heartbeat: r.heartbeat as number,
    timeout: r.timeout as number,
  });
  await refreshInstalled();
  await startWorker(manifest);
  return { cfgPath: result.cfgPath };
}

export async function uninstallIntegration(id: string): Promise<void> {
  await integrationUninstallGsi(id);
  stopWorker(id);
  await refreshInstalled();
}

// --- choices ------------------------------------------------------------------------------

export function setFeature(id: string, featureId: string, on: boolean): void {
  const features = integrationStore.getState().features;
  integrationStore.setState({ features: { ...features, [id]: { ...features[id], [featureId]: on } } });
  writeIntegrationPrefs();
}

/** Forever: never offer again; otherwise not for a week. */
export function dismissSetupPrompt(id: string, forever: boolean): void {
  const dismissed = integrationStore.getState().dismissed;
  integrationStore.setState({ dismissed: { ...dismissed, [id]: forever ? 0 : Date.now() + SNOOZE_MS } });
  writeIntegrationPrefs();
}

/** Whether the setup prompt may be offered now. */
export function isSnoozed(id: string, now = Date.now()): boolean {
  const until = integrationStore.getState().dismissed[id];
  return until !== undefined && (until === 0 || until > now);
}

export function featureText(feature: IntegrationFeature): { title: string; description: string } {
  switch (feature.id) {
    case "status":
      return { title: t`Live match in your status`, description: t`Map, score and kills under the game's name, for friends to see.` };
    case "recaps":
      return { title: t`Match recaps`, description: t`Share a card with your result and stats when a match ends.` };
    case "squad":
      return { title: t`Squad board`, description: t`See your teammates' health and money while you're in voice together.` };
    case "quietDead":
      return { title: t`Quiet the dead`, description: t`When your voice channel turns it on, dead teammates' mics go quiet until the round ends.` };
    default:
      return { title: feature.title ?? "", description: feature.description ?? "" };
  }
}

// --- start --------------------------------------------------------------------------------

type GsiEvent = { integrationId: string; payload: unknown };

/** Once per page, after sign-in; a second call does nothing. */
export async function startGameIntegrations(): Promise<void> {
  if (!isDesktopHost() || started) return;
  started = true;
  try {
    await Promise.all(integrationHooks.featureStarters.map((start) => Promise.resolve().then(start)));
    await refreshInstalled();
    await reloadRegistry();
    await listen<GsiEvent>("integration://gsi", (e) => {
      const p = e.payload;
      const worker = p && typeof p.integrationId === "string" ? workers.get(p.integrationId)?.worker : null;
      worker?.postMessage(p.payload);
    });
  } catch (e) {
    log.error("Game integrations failed to start:", e);
  }
}
