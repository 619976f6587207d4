// The published avatar decorations the form offers. The extras area fills this with its
// catalogue's hook; until then the form offers none.
export type Decoration = { id: string; name: string; url: string };

type CatalogueHook = () => readonly Decoration[];
const none: readonly Decoration[] = [];
let hook: CatalogueHook = () => none;

export function setDecorationCatalogue(next: CatalogueHook): void {
  hook = next;
}

export function useDecorationCatalogue(): readonly Decoration[] {
  return hook();
}
