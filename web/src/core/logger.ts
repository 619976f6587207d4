// Named loggers: errors always print; other levels stay silent unless a logger is enabled.
// Every argument is redacted first so credentials never reach the console.

const SENSITIVE = [
  "password",
  "token",
  "jwt",
  "secret",
  "key",
  "authorization",
  "cookie",
  "session",
  "credit",
  "ssn",
  "pin",
  "cvv",
  "otp",
];
const TOKEN = "[A-Za-z0-9_\\-.~+/]+=*";
const BEARER = new RegExp(`Bearer\\s+${TOKEN}`, "g");
const JWT_PARAM = new RegExp(`jwt=${TOKEN}`, "gi");
const MAX_DEPTH = 10;

function redactText(s: string): string {
  return s.replace(BEARER, "Bearer [REDACTED]").replace(JWT_PARAM, "jwt=[REDACTED]");
}

function isSensitiveKey(name: string): boolean {
  const lower = name.toLowerCase();
  return SENSITIVE.some((w) => lower.includes(w));
}

function walk(value: unknown, seen: WeakSet<object>, depth: number): unknown {
  if (typeof value === "string") return redactText(value);
  if (value === null || typeof value !== "object") return value;
  if (value instanceof Error) {
    return { name: value.name, message: redactText(value.message), stack: "[Stack trace hidden in production]" };
  }
  if (value instanceof Date) return value.toISOString();
  if (value instanceof RegExp) return value.toString();
  if (seen.has(value)) return "[Circular Reference]";
  if (depth > MAX_DEPTH) return "[Max depth exceeded]";
  seen.add(value);
  if (Array.isArray(value)) return value.map((v) => walk(v, seen, depth + 1));
  const out: Record<string, unknown> = {};
  for (const k of Object.keys(value)) {
    out[k] = isSensitiveKey(k) ? "[REDACTED]" : walk((value as Record<string, unknown>)[k], seen, depth + 1);
  }
  return out;
}

export function redact(value: unknown): unknown {
  return walk(value, new WeakSet(), 0);
}

export interface Logger {
  namespace: string;
  enabled: boolean;
  verbose: boolean;
  log(...args: unknown[]): void;
  info(...args: unknown[]): void;
  warn(...args: unknown[]): void;
  debug(...args: unknown[]): void;
  error(...args: unknown[]): void;
  time(label?: string): void;
  timeEnd(label?: string): void;
  group(...args: unknown[]): void;
  groupEnd(): void;
  table(data: unknown): void;
}

export function createLogger(namespace: string): Logger {
  const line = (args: unknown[]) => [`[${new Date().toISOString()}] [${namespace}]`, ...args.map(redact)];
  const logger: Logger = {
    namespace,
    enabled: false,
    verbose: false,
    log: (...a) => logger.enabled && console.log(...line(a)),
    info: (...a) => logger.enabled && console.info(...line(a)),
    warn: (...a) => logger.enabled && console.warn(...line(a)),
    debug: (...a) => logger.verbose && console.debug(...line(a)),
    error: (...a) => console.error(...line(a)),
    time: () => {},
    timeEnd: () => {},
    group: () => {},
    groupEnd: () => {},
    table: () => {},
  };
  return logger;
}
