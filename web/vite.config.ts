import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { lingui } from "@lingui/vite-plugin";
import { clientConfig, packageFacts, testHooks } from "./vite/buildConfig";
import { backendTrust } from "./vite/backendTrust";
import { fixedFiles, inlineBoot } from "./vite/inlineBoot";
import { languageTables } from "./vite/languages";
import { englishSource } from "./vite/enSource";
import { shortcodes } from "./vite/shortcodes";

const root = import.meta.dirname;

export default defineConfig({
  root,
  plugins: [
    react({ babel: { plugins: ["@lingui/babel-plugin-lingui-macro"] } }),
    lingui(),
    languageTables(),
    shortcodes(root),
    englishSource(root),
    inlineBoot(root),
    fixedFiles({
      "/fonts/unbounded-latin-wght-normal.woff2": resolve(
        root,
        "node_modules/@fontsource-variable/unbounded/files/unbounded-latin-wght-normal.woff2",
      ),
    }),
  ],
  define: {
    __CORVEL_CONFIG__: JSON.stringify(clientConfig(process.env)),
    __CORVEL_TEST_HOOKS__: JSON.stringify(testHooks(process.env)),
    __CORVEL_PACKAGE__: JSON.stringify(packageFacts(readFileSync(resolve(root, "package.json"), "utf8"))),
    __CORVEL_BACKEND_TRUST__: JSON.stringify(backendTrust(clientConfig(process.env))),
  },
  // The parse worker's rules need the shortcode table.
  worker: { plugins: () => [shortcodes(root)] },
  server: { host: "127.0.0.1", port: 4500, strictPort: true },
  preview: { host: "127.0.0.1", strictPort: true },
  build: {
    outDir: process.env.CORVEL_WEB_OUT_DIR ?? resolve(root, "../dist"),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: {
        main: resolve(root, "index.html"),
        auth: resolve(root, "auth.html"),
        updater: resolve(root, "updater.html"),
        overlay: resolve(root, "src/overlay/overlay.html"),
        chatOverlay: resolve(root, "src/overlay/chat/chat.html"),
      },
      output: {
        entryFileNames: "assets/[name]-[hash:8].js",
        chunkFileNames: "assets/[name]-[hash:8].js",
        assetFileNames: "assets/[name]-[hash:8][extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["./vitest.setup.ts"],
    // The repository's test script sums JUnit reports from every suite.
    reporters: process.env.CORVEL_JUNIT ? ["default", "junit"] : ["default"],
    outputFile: process.env.CORVEL_JUNIT ? { junit: process.env.CORVEL_JUNIT } : undefined,
  },
});
