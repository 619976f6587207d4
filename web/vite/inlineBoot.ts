import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import type { Plugin } from "vite";

// The boot scripts stay plain files (unit tests load them) and are inlined into the
// pages so they run before any module has loaded.
export function inlineBoot(root: string): Plugin {
  return {
    name: "corvel-inline-boot",
    transformIndexHtml: {
      order: "pre",
      handler(html) {
        return html
          .replace(/<!-- inline-script: (\S+) -->/g, (_m, p: string) => {
            const src = readFileSync(resolve(root, p), "utf8");
            return `<script>${src.replace(/<\/script/gi, "<\\/script")}</script>`;
          })
          .replace(/<!-- inline-style: (\S+) -->/g, (_m, p: string) => `<style>${readFileSync(resolve(root, p), "utf8")}</style>`);
      },
    },
  };
}

// The splash preloads its display face from a fixed path, outside the hashed assets.
export function fixedFiles(files: Record<string, string>): Plugin {
  return {
    name: "corvel-fixed-files",
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const file = req.url ? files[req.url.split("?")[0]] : undefined;
        if (!file) return next();
        res.setHeader("Content-Type", "font/woff2");
        res.end(readFileSync(file));
      });
    },
    generateBundle() {
      for (const [path, file] of Object.entries(files)) {
        this.emitFile({ type: "asset", fileName: path.slice(1), source: readFileSync(file) });
      }
    },
  };
}
