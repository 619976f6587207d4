// Confirm and prompt requests go to the one mounted DialogHost. A request made before it
// mounts waits (only the latest); any request that loses its place is answered as dismissed.
import type { ReactNode } from "react";

export type ConfirmOptions = {
  title: ReactNode;
  body?: ReactNode;
  confirmLabel?: string;
  cancelLabel?: string;
  destructive?: boolean;
};

export type PromptOptions = {
  title: ReactNode;
  label?: ReactNode;
  placeholder?: string;
  hint?: ReactNode;
  initialValue?: string;
  allowEmpty?: boolean;
  validate?: (value: string) => string | null | undefined;
  maxLength?: number;
  confirmLabel?: string;
  cancelLabel?: string;
};

export type DialogRequest =
  | { kind: "confirm"; opts: ConfirmOptions; answer: (value: boolean) => void }
  | { kind: "prompt"; opts: PromptOptions; answer: (value: string | undefined) => void };

type Receiver = (request: DialogRequest) => void;

let receiver: Receiver | null = null;
let waiting: DialogRequest | null = null;

export function dismissRequest(r: DialogRequest): void {
  if (r.kind === "confirm") r.answer(false);
  else r.answer(undefined);
}

export function registerDialogReceiver(fn: Receiver): () => void {
  receiver = fn;
  if (waiting) {
    const w = waiting;
    waiting = null;
    fn(w);
  }
  return () => {
    if (receiver === fn) receiver = null;
  };
}

function once<T>(fn: (v: T) => void): (v: T) => void {
  let done = false;
  return (v) => {
    if (done) return;
    done = true;
    fn(v);
  };
}

function send(r: DialogRequest): void {
  if (receiver) {
    receiver(r);
    return;
  }
  if (waiting) dismissRequest(waiting);
  waiting = r;
}

export function openConfirmDialog(opts: ConfirmOptions): Promise<boolean> {
  return new Promise((resolve) => send({ kind: "confirm", opts, answer: once(resolve) }));
}

export function openPromptDialog(opts: PromptOptions): Promise<string | undefined> {
  return new Promise((resolve) => send({ kind: "prompt", opts, answer: once(resolve) }));
}
