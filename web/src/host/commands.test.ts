import { readFileSync, readdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import * as commands from "./commands";
import { installHost, removeHost } from "./testHost";

afterEach(removeHost);

// The program's command rows as its sources declare them: `{"name", async, handler}`, the
// handler a function of the same file or written in the row; the argument keys are the
// ones the handler reads.
const SRC = resolve(__dirname, "../../../src");
const TEST_ONLY = new Set(["test_open_window"]);
const ROW = /\{\s*"([a-z][a-z0-9_]*)"\s*,\s*(?:true|false)\s*,\s*(\w+|\[)/g;
const KEY = /(?:required|optional)<[^>]*>\(\s*(?:[\w.]+\s*,\s*)?"(\w+)"/g;

function handlerBody(text: string, name: string): string {
  const start = new RegExp(`\\n\\S[^\\n]*\\b${name}\\(const CallContext&`).exec(text);
  if (!start) throw new Error(`no handler ${name}`);
  const line = text.slice(start.index + 1, text.indexOf("\n", start.index + 1));
  if (line.trimEnd().endsWith("}")) return line;
  return text.slice(start.index, text.indexOf("\n}\n", start.index));
}

function programRows(): Map<string, string[]> {
  const rows = new Map<string, string[]>();
  const files = readdirSync(SRC, { recursive: true, encoding: "utf8" }).filter((f) => f.endsWith(".cpp"));
  for (const file of files) {
    const text = readFileSync(join(SRC, file), "utf8");
    const found = [...text.matchAll(ROW)];
    for (const [i, m] of found.entries()) {
      const [, command, handler] = m;
      if (TEST_ONLY.has(command)) continue;
      const inRow = handler === "[" || handler === "nullptr";
      const body = inRow ? text.slice(m.index, found[i + 1]?.index ?? text.indexOf("};", m.index)) : handlerBody(text, handler);
      rows.set(command, [...body.matchAll(KEY)].map((m) => m[1]).sort());
    }
  }
  return rows;
}

/** Every client called once: the command it sends and the keys of its argument object. */
function clientCalls(): Map<string, string[]> {
  const host = installHost();
  for (const client of Object.values(commands)) {
    if (typeof client === "function") void (client as (...a: unknown[]) => Promise<unknown>)("x", "x");
  }
  return new Map(host.invoke.mock.calls.map(([command, args]) => [command, Object.keys(args).sort()]));
}

describe("program command clients", () => {
  it("there is one for every row of the program's command table, sending the keys its handler reads", () => {
    const rows = programRows();
    // A change of the rows' form would leave nothing to compare against.
    expect(rows.size).toBeGreaterThanOrEqual(36);
    expect(Object.fromEntries(clientCalls())).toEqual(Object.fromEntries(rows));
  });

  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ["an absent corner goes as null", () => commands.showOverlay(), "show_overlay", { position: null }],
    ["a corner", () => commands.positionOverlay("bottom-left"), "position_overlay", { position: "bottom-left" }],
    [
      "a notification without icon or link",
      () => commands.showRichNotification({ title: "T", body: "B" }),
      "show_rich_notification",
      { title: "T", body: "B", iconUrl: null, deepLink: null },
    ],
    ["a Steam app", () => commands.launchSteamApp("730"), "launch_steam_app", { steamAppId: "730" }],
  ])("%s", async (_name, call, command, args) => {
    const host = installHost();
    await call();
    expect(host.invoke).toHaveBeenCalledWith(command, args);
  });
});
