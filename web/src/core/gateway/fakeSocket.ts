// Unit tests only: a stand-in for a socket.io-client socket that the test drives as the
// server would.
type Fn = (...args: any[]) => void;

export class FakeSocket {
  static all: FakeSocket[] = [];
  connected = false;
  sent: Array<{ event: string; args: unknown[] }> = [];
  closed = false;
  private handlers = new Map<string, Fn[]>();
  private any: Fn[] = [];
  private managerHandlers = new Map<string, Fn[]>();
  io = {
    on: (event: string, fn: Fn) => void this.managerHandlers.set(event, [...(this.managerHandlers.get(event) ?? []), fn]),
    removeAllListeners: (event?: string) => void (event ? this.managerHandlers.delete(event) : this.managerHandlers.clear()),
  };

  constructor(
    readonly url: string,
    readonly opts: Record<string, any>,
  ) {
    FakeSocket.all.push(this);
  }

  static get last(): FakeSocket {
    return FakeSocket.all[FakeSocket.all.length - 1];
  }

  on(event: string, fn: Fn) {
    this.handlers.set(event, [...(this.handlers.get(event) ?? []), fn]);
    return this;
  }
  off(event: string, fn: Fn) {
    this.handlers.set(event, (this.handlers.get(event) ?? []).filter((f) => f !== fn));
    return this;
  }
  onAny(fn: Fn) {
    this.any.push(fn);
    return this;
  }
  offAny() {
    this.any = [];
    return this;
  }
  removeAllListeners() {
    this.handlers.clear();
    return this;
  }
  emit(event: string, ...args: unknown[]) {
    this.sent.push({ event, args });
    return this;
  }
  disconnect() {
    this.closed = true;
    this.connected = false;
    return this;
  }
  listenerCount(event: string): number {
    return this.handlers.get(event)?.length ?? 0;
  }

  // --- the server's side ---
  serverConnect() {
    this.connected = true;
    this.fire("connect");
  }
  serverDisconnect(reason = "transport close") {
    this.connected = false;
    this.fire("disconnect", reason);
  }
  connectError(message = "xhr poll error") {
    this.fire("connect_error", new Error(message));
  }
  /** A server event: catch-all listeners first, as the library does. */
  serverEmit(event: string, ...args: unknown[]) {
    for (const fn of [...this.any]) fn(event, ...args);
    this.fire(event, ...args);
  }
  private fire(event: string, ...args: unknown[]) {
    for (const fn of [...(this.handlers.get(event) ?? [])]) fn(...args);
  }
  sentOf(event: string): unknown[] {
    return this.sent.filter((s) => s.event === event).map((s) => s.args[0]);
  }
}
