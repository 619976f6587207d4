// Quick-switcher benchmark: local results per keystroke with 500 servers of 20 channels and
// 1,000 friends, typing "general-7" one key at a time. Reference in the same run: one plain
// substring scan over the same 12,500 names. Prints figures only. Run: node bench/web/switcher.mjs
import { createRequire } from "node:module";
import { resolve } from "node:path";
import { performance } from "node:perf_hooks";

const web = resolve(import.meta.dirname, "../../web");
const { build } = createRequire(resolve(web, "package.json"))("esbuild");
const out = await build({ entryPoints: [resolve(web, "src/app/switcherResults.ts")], bundle: true, format: "esm", write: false, platform: "neutral" });
const { localResults } = await import(`data:text/javascript;base64,${Buffer.from(out.outputFiles[0].text).toString("base64")}`);

const servers = Array.from({ length: 500 }, (_, i) => ({ id: `s${i}`, name: `Server ${i} ${["Raiders", "Cozy", "Speed", "Tactics"][i % 4]}` }));
const channelMap = new Map(servers.map((s, i) => [s.id, Array.from({ length: 20 }, (_, k) => ({ id: `${s.id}c${k}`, name: `${["general", "games", "memes", "voice"][k % 4]}-${i}-${k}` }))]));
const friends = Array.from({ length: 1000 }, (_, i) => ({ id: `u${i}`, username: `player${i}`, displayName: `Player ${i}` }));
const src = { servers, channelMap, friends };
const names = [...servers.map((s) => s.name), ...[...channelMap.values()].flat().map((c) => c.name), ...friends.flatMap((f) => [f.displayName, f.username])];

const typed = "general-7";
const prefixes = Array.from({ length: typed.length + 1 }, (_, i) => typed.slice(0, i));

function time(fn, rounds = 200) {
  for (let i = 0; i < 20; i++) fn();
  const samples = [];
  for (let r = 0; r < rounds; r++) {
    const t0 = performance.now();
    fn();
    samples.push(performance.now() - t0);
  }
  samples.sort((a, b) => a - b);
  return samples[samples.length >> 1];
}

let sink = 0;
const perKey = time(() => {
  for (const q of prefixes) sink += localResults(q, src).length;
}) / prefixes.length;
const reference = time(() => {
  for (const q of prefixes) sink += names.filter((n) => n.toLowerCase().includes(q)).length;
}) / prefixes.length;
console.log(`quick switcher, 500 servers x 20 channels + 1,000 friends: ${(perKey * 1000).toFixed(0)} us per keystroke (median)`);
console.log(`reference substring scan over the same ${names.length} names: ${(reference * 1000).toFixed(0)} us; ratio ${(perKey / reference).toFixed(2)}`);
if (sink < 0) console.log(sink);
