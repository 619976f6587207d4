// Links of the program's scheme: the one it was started with, and those a second launch hands on.
import { invoke, listen } from "./index";

/** The links given at launch, or null when there were none. */
export async function getCurrent(): Promise<string[] | null> {
  const links = await invoke<unknown>("plugin:deep-link|get_current");
  if (!Array.isArray(links)) return null;
  const texts = links.filter((l): l is string => typeof l === "string");
  return texts.length > 0 ? texts : null;
}

/** Links handed over by a second launch while the program runs. */
export function onOpenUrl(handler: (links: string[]) => void): Promise<() => void> {
  return listen<unknown>("deep-link://new-url", (e) => {
    const links = Array.isArray(e.payload) ? e.payload.filter((l): l is string => typeof l === "string") : [];
    if (links.length > 0) handler(links);
  });
}
