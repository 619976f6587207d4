// `--state <file>` (make run): the sign-in sessions and refresh tokens outlive a restart of the
// platform, so a running client stays signed in. Tests leave it out and start from the seed.
import { readFileSync, renameSync, writeFileSync } from "node:fs";
import { state } from "./routes/auth.mjs";

const KEPT = ["sessions", "refresh", "serial"];

/** Restores what `file` holds into the auth state; returns the function that writes it back when it changed. */
export function keepSessions(ctx, file) {
  let last = "";
  try {
    const kept = JSON.parse(readFileSync(file, "utf8"));
    const st = state(ctx);
    for (const key of KEPT) if (kept?.[key] !== undefined) st[key] = kept[key];
    last = JSON.stringify(Object.fromEntries(KEPT.map((k) => [k, st[k]])));
  } catch (e) {
    if (e.code !== "ENOENT") console.error(`the state file ${file} could not be read (${e.message}); starting from the seed`);
  }
  return () => {
    const st = state(ctx);
    const text = JSON.stringify(Object.fromEntries(KEPT.map((k) => [k, st[k]])));
    if (text === last) return;
    // Refresh tokens sign the user in: readable by the owner only.
    writeFileSync(`${file}.part`, text, { mode: 0o600 });
    renameSync(`${file}.part`, file);
    last = text;
  };
}
