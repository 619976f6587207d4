// Page-wide stack of open modals: only the top one reacts to Escape, and the body
// scrolls again only when the last one has closed.
export type ModalEntry = { id: number };

const stack: ModalEntry[] = [];
let nextId = 1;
let saved: { overflow: string; paddingRight: string } | null = null;

export function pushModal(): ModalEntry {
  const entry = { id: nextId++ };
  if (stack.length === 0) {
    const body = document.body;
    saved = { overflow: body.style.overflow, paddingRight: body.style.paddingRight };
    const scrollbar = window.innerWidth - document.documentElement.clientWidth;
    body.style.overflow = "hidden";
    if (scrollbar > 0) body.style.paddingRight = `${scrollbar}px`;
  }
  stack.push(entry);
  return entry;
}

export function removeModal(entry: ModalEntry): void {
  const i = stack.indexOf(entry);
  if (i >= 0) stack.splice(i, 1);
  if (stack.length === 0 && saved) {
    document.body.style.overflow = saved.overflow;
    document.body.style.paddingRight = saved.paddingRight;
    saved = null;
  }
}

export function isTopModal(entry: ModalEntry): boolean {
  return stack[stack.length - 1] === entry;
}

export function openModalCount(): number {
  return stack.length;
}
