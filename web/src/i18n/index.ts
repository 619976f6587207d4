// The i18n runtime: built-in catalogs loaded on demand, community packs overlaid per id.
import { i18n, type Messages } from "@lingui/core";
import { compileMessage } from "@lingui/message-utils/compileMessage";
import { LOCALES } from "./locales";

export { i18n };

type CatalogModule = { messages?: Messages };
const modules = import.meta.glob<CatalogModule>("./locales/*/messages.po");

function catalogLoader(code: string): (() => Promise<CatalogModule>) | undefined {
  if (!(LOCALES as readonly string[]).includes(code)) return undefined;
  return modules[`./locales/${code}/messages.po`];
}

/** Loads the built-in catalog of exactly `code`; on any failure falls back to English. */
export async function loadLocale(code: string): Promise<void> {
  try {
    const load = catalogLoader(code);
    if (!load) throw new Error(`Unknown locale "${code}"`);
    const mod = await load();
    if (!mod.messages) throw new Error(`No messages exported from catalog for "${code}"`);
    i18n.loadAndActivate({ locale: code, messages: mod.messages });
    document.documentElement.setAttribute("lang", code);
  } catch (e) {
    console.error(`[i18n] Failed to load locale "${code}":`, e);
    if (code !== "en") await loadLocale("en");
  }
}

/** Boot step: English, or English with no messages when even that fails. */
export async function initI18n(): Promise<void> {
  await loadLocale("en");
  if (!i18n.locale) i18n.loadAndActivate({ locale: "en", messages: {} });
}

const TAG = /<[^>]*>/g;

/** Compiles one pack value; a value that does not parse is shown as its plain text. */
export function compilePackValue(value: string): Messages[string] {
  const text = value.replace(TAG, "");
  try {
    return compileMessage(text);
  } catch {
    return [text];
  }
}

export async function applyPackMessages(locale: string, catalog: Record<string, string>): Promise<void> {
  await loadLocale(locale);
  const compiled: Messages = {};
  for (const [id, value] of Object.entries(catalog)) {
    if (typeof value === "string") compiled[id] = compilePackValue(value);
  }
  i18n.loadAndActivate({ locale, messages: { ...i18n.messages, ...compiled } });
}

export async function resetToEnglish(): Promise<void> {
  await loadLocale("en");
}
