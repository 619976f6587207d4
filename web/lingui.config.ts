import { defineConfig } from "@lingui/conf";
import { LOCALES } from "./src/i18n/locales";

export default defineConfig({
  sourceLocale: "en",
  locales: [...LOCALES],
  fallbackLocales: { default: "en" },
  catalogs: [{ path: "<rootDir>/src/i18n/locales/{locale}/messages", include: ["<rootDir>/src"], exclude: ["**/*.test.ts", "**/*.test.tsx", "**/node_modules/**"] }],
  format: "po",
});
