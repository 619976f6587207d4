import type { Plugin } from "vite";
import { getConfig } from "@lingui/conf";
import { getCatalogs } from "@lingui/cli/api";

// Emits /i18n/en-source.json (id → English source) from the catalog extracted from the sources.
export async function readEnglishSource(cwd: string) {
  const config = getConfig({ cwd, skipValidation: true });
  const active: Record<string, string> = {};
  const obsolete: Record<string, string> = {};
  for (const catalog of await getCatalogs(config)) {
    const messages = (await catalog.read("en")) ?? {};
    for (const [id, m] of Object.entries(messages)) {
      (m.obsolete ? obsolete : active)[id] = m.message ?? m.translation ?? "";
    }
  }
  return { active, obsolete };
}

export function englishSource(cwd: string): Plugin {
  return {
    name: "corvel-en-source",
    apply: "build",
    async generateBundle() {
      const source = await readEnglishSource(cwd);
      this.emitFile({ type: "asset", fileName: "i18n/en-source.json", source: JSON.stringify(source, null, 2) + "\n" });
    },
  };
}
