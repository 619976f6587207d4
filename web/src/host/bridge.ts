// The host's page object, injected before any page script into top-frame app:// pages.
export type HostEvent<T> = { event: string; id: number; payload: T };

export type Bridge = {
  readonly label: string;
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  __register(event: string, fn: (e: HostEvent<unknown>) => void): number;
  __unregister(id: number): void;
};

export function bridge(): Bridge | undefined {
  if (typeof window === "undefined") return undefined;
  return (window as unknown as { __CORVEL_HOST__?: Bridge }).__CORVEL_HOST__;
}
