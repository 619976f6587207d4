// Messages that arrive while a conversation's first page is loading. The page may have been
// read before they were stored, so they are kept and merged once it lands; otherwise they
// would be missing from the conversation until it is opened again.
import type { Message } from "./types";

const MAX_HELD = 200;
const held = new Map<string, Message[]>();

export function holdEarlyArrival(key: string, m: Message): void {
  const list = held.get(key) ?? [];
  if (list.some((x) => x.id === m.id)) return;
  list.push(m);
  if (list.length > MAX_HELD) list.shift();
  held.set(key, list);
}

/** The held arrivals of a conversation, forgotten as they are taken. */
export function takeEarlyArrivals(key: string): Message[] {
  const list = held.get(key) ?? [];
  held.delete(key);
  return list;
}

/** Deleted before the page landed: not merged then. */
export function dropEarlyArrivals(key: string, ids: ReadonlySet<string>): void {
  const list = held.get(key);
  if (list) held.set(key, list.filter((m) => !ids.has(m.id)));
}

export function clearEarlyArrivals(key?: string): void {
  if (key === undefined) held.clear();
  else held.delete(key);
}
