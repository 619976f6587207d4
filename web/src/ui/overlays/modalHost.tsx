// Modals opened from code: a stack of components drawn by the root, each given `isOpen`
// and an `onClose` that removes it.
import type { ComponentType } from "react";
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";

export type HostedModalProps = { isOpen: boolean; onClose: () => void };
type Entry = { id: string; component: ComponentType<HostedModalProps & Record<string, unknown>>; props: Record<string, unknown> };

export const modalHostStore = createStore<{ modals: Entry[] }>()(() => ({ modals: [] }));
let next = 1;

export function openModal<P extends object>(component: ComponentType<P & HostedModalProps>, props?: P): string {
  const id = `modal-${next++}`;
  const entry = { id, component: component as Entry["component"], props: (props ?? {}) as Record<string, unknown> };
  modalHostStore.setState((s) => ({ modals: [...s.modals, entry] }));
  return id;
}

/** Closes the modal with that id, or the topmost without one. */
export function closeModal(id?: string): void {
  modalHostStore.setState((s) => {
    if (s.modals.length === 0) return s;
    const gone = id ?? s.modals[s.modals.length - 1].id;
    return { modals: s.modals.filter((m) => m.id !== gone) };
  });
}

export function ModalHost() {
  const modals = useStore(modalHostStore, (s) => s.modals);
  return (
    <>
      {modals.map(({ id, component: C, props }) => (
        <C key={id} {...props} isOpen onClose={() => closeModal(id)} />
      ))}
    </>
  );
}
