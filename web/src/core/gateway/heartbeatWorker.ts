// Paces the gateway heartbeat from a worker, whose timers keep time while the page is in
// the background. It only posts "beat"; the page sends the heartbeat.
type Command = { type: "start"; intervalMs: number } | { type: "stop" };

let timer: ReturnType<typeof setTimeout> | null = null;

function stop(): void {
  if (timer !== null) clearTimeout(timer);
  timer = null;
}

function start(intervalMs: number): void {
  stop();
  // Chosen once per start, whole milliseconds below min(1500, 5 % of the interval), so
  // clients started together drift apart.
  const period = intervalMs + Math.floor(Math.random() * Math.min(1500, intervalMs * 0.05));
  const beat = () => {
    postMessage({ type: "beat" });
    timer = setTimeout(beat, period);
  };
  beat();
}

self.onmessage = (e: MessageEvent<Command>) => {
  const cmd = e.data;
  if (cmd?.type === "start" && Number.isFinite(cmd.intervalMs) && cmd.intervalMs > 0) start(cmd.intervalMs);
  else if (cmd?.type === "stop") stop();
};

// Loaded as a module worker.
export {};
