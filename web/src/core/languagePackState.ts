// The community language packs the signed-in client browses, applies and restores. Store
// operations never throw: they return a result or log.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { applyPackMessages, resetToEnglish } from "../i18n";
import { apiFetch } from "./api/apiFetch";
import { apiErrorMessage } from "./api/apiError";
import { API_ENDPOINTS } from "./api/endpoints";
import { createLogger } from "./logger";

const log = createLogger("LanguagePackStore");

export type LanguagePack = {
  pack_id: string;
  locale: string;
  locale_name?: string;
  status?: string;
  rejection_reason?: string | null;
  is_official?: boolean;
  author_username?: string | null;
  author_name?: string | null;
  completion_percent?: number;
  download_count?: number;
  vote_count?: number;
};
export type ActivePack = { pack_id: string; locale: string; applied_at: string };
export type PackResult = { success: true } | { success: false; error?: string };

type Fields = { myPacks: LanguagePack[]; browsePacks: LanguagePack[]; activePack: ActivePack | null; isLoading: boolean };
const initial = (): Fields => ({ myPacks: [], browsePacks: [], activePack: null, isLoading: false });

export const languagePackState = createStore<Fields>()(() => initial());

export function useLanguagePacks<T>(selector: (s: Fields) => T): T {
  return useStore(languagePackState, selector);
}

export async function fetchBrowsePacks(locale?: string, limit = 20): Promise<void> {
  languagePackState.setState({ isLoading: true });
  try {
    const q = new URLSearchParams({ limit: String(limit) });
    if (locale) q.set("locale", locale);
    const answer = await apiFetch<{ packs?: LanguagePack[] }>(`${API_ENDPOINTS.LANGUAGE_PACKS_BROWSE}?${q}`);
    languagePackState.setState({ browsePacks: Array.isArray(answer?.packs) ? answer.packs : [], isLoading: false });
  } catch (e) {
    log.error("browsePacks error:", e);
    languagePackState.setState({ isLoading: false });
  }
}

// Counts sign-outs: an answer that arrives after one belongs to the account that left.
let account = 0;
// Language changes run one after another, so the English of a sign-out never lands on top of
// the next account's pack.
let switching: Promise<void> = Promise.resolve();

function switchLanguage(change: () => Promise<void>): Promise<void> {
  switching = switching.then(change, change);
  return switching;
}

/** Applies a pack's messages unless the account signed out meanwhile; true when applied. */
async function applyForAccount(mine: number, locale: string, catalog: Record<string, string>): Promise<boolean> {
  let applied = false;
  await switchLanguage(async () => {
    if (mine !== account) return;
    await applyPackMessages(locale, catalog);
    applied = true;
  });
  return applied;
}

export async function fetchActivePack(): Promise<ActivePack | null> {
  const mine = account;
  try {
    const answer = await apiFetch<{ active?: ActivePack | null }>(API_ENDPOINTS.LANGUAGE_PACKS_ACTIVE);
    if (mine !== account) return null;
    const active = answer?.active ?? null;
    languagePackState.setState({ activePack: active });
    return active;
  } catch (e) {
    log.error("fetchActivePack error:", e);
    return null;
  }
}

export async function downloadCatalog(id: string): Promise<Record<string, string> | null> {
  try {
    const catalog = await apiFetch<unknown>(API_ENDPOINTS.LANGUAGE_PACKS_CATALOG(id));
    return catalog && typeof catalog === "object" && !Array.isArray(catalog) ? (catalog as Record<string, string>) : null;
  } catch (e) {
    log.error("downloadCatalog error:", e);
    return null;
  }
}

export async function applyPack(id: string): Promise<PackResult> {
  const mine = account;
  try {
    const answer = await apiFetch<{ locale?: string }>(API_ENDPOINTS.LANGUAGE_PACKS_APPLY(id), { method: "POST" });
    const locale = typeof answer?.locale === "string" ? answer.locale : "";
    const catalog = await downloadCatalog(id);
    if (!catalog) return { success: false, error: "Failed to download catalog" };
    if (!(await applyForAccount(mine, locale, catalog))) return { success: false, error: "Failed to apply language pack" };
    languagePackState.setState({ activePack: { pack_id: id, locale, applied_at: new Date().toISOString() } });
    return { success: true };
  } catch (e) {
    return { success: false, error: apiErrorMessage(e, "Failed to apply language pack") };
  }
}

export async function clearActivePack(): Promise<void> {
  try {
    await apiFetch(API_ENDPOINTS.LANGUAGE_PACKS_ACTIVE, { method: "DELETE" });
    await switchLanguage(resetToEnglish);
    languagePackState.setState({ activePack: null });
  } catch (e) {
    log.error("clearActivePack error:", e);
  }
}

/** After sign-in: the account's pack, or English when anything fails. */
export async function restoreActivePack(): Promise<void> {
  const mine = account;
  try {
    const active = await fetchActivePack();
    if (!active) return;
    const catalog = await downloadCatalog(active.pack_id);
    if (catalog) await applyForAccount(mine, active.locale, catalog);
  } catch (e) {
    log.error("restoreActivePack error:", e);
  }
}

/** Sign-out: the next account starts from English with no pack of this one's. */
export function resetLanguagePacks(): void {
  account += 1;
  languagePackState.setState(initial());
  void switchLanguage(resetToEnglish);
}
