// Test builds only: features register handles here so browser tests can drive them
// before they have a screen. Call sites guard with TEST_HOOKS so release builds drop them.
import { TEST_HOOKS } from "../core/config";

export function registerTestHook(name: string, value: unknown): void {
  if (!TEST_HOOKS) return;
  const w = window as unknown as { __corvelTest?: Record<string, unknown> };
  (w.__corvelTest ??= {})[name] = value;
}
