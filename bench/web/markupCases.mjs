// The texts of the markup benchmark and its report, shared by the Chromium and real-window runs.

const code4k = "```js\n" + "const total = items.reduce((sum, item) => sum + item.price * item.count, 0); // sum\n".repeat(48) + "```";
const table = "| Name | Role | Wins | Losses |\n|---|:-:|--:|--:|\n" + Array.from({ length: 12 }, (_, i) => `| player${i} | ${i % 2 ? "tank" : "support"} | ${i * 3} | ${i} |`).join("\n");

export const ORDINARY = [
  ["a line", "Anyone around for a few rounds tonight? I'm on in ten."],
  ["mentions and emoji", "<@u_alice_long_id_0001> and <@u_cara_long_id_00002> :joy: :+1::skin-tone-3: see #general @everyone :thinking_face:"],
  ["4 KB code block", code4k],
  ["a table", table],
  ["400 nested list levels", "- ".repeat(400) + "deep"],
  ["maths", "Euler: $e^{i\\pi} + 1 = 0$ and $$\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}$$"],
];

const UNITS = [
  ["*_", "*_"],
  ["||", "||"],
  ["[", "["],
  ["<", "<"],
  ["$", "$"],
  ["<@", "<@"],
  ["nested >", "> "],
  ["nested - ", "- "],
];

// Inputs that are costly to draw rather than to parse: formulas whose typesetting takes
// seconds (few macro expansions, each doubling its argument; a long matrix), and long
// texts of footnotes, table rows or emphasis.
const doubling = (depth, body) => "$\\def\\a#1{#1#1}" + "\\a{".repeat(depth) + body + "}".repeat(depth) + "$";
const HEAVY = [
  ["maths \\def doubling", doubling(8, "\\frac{x}{y}".repeat(50))],
  ["maths matrix ×40k", "$\\begin{matrix}" + "a&b\\\\".repeat(6_400) + "\\end{matrix}$"],
  ["maths raisebox", "$\\raisebox{-500em}{x}$ and $\\smash{\\raisebox{-300em}{\\rule{5em}{5em}}}$"],
  ["footnotes ×40k", Array.from({ length: 2_000 }, (_, i) => `n[^${i}]`).join(" ") + "\n\n" + Array.from({ length: 2_000 }, (_, i) => `[^${i}]: d${i}`).join("\n")],
  ["table 3,000 rows ×40k", "| a | b |\n|---|---|\n" + "| 1 | 2 |\n".repeat(3_000)],
  ["_a ×40k", "_a".repeat(20_000)],
];

/** Each pathological construct at 4,000 and at 40,000 characters, and the costly ones to draw. */
export const PATHOLOGICAL = [
  ...UNITS.flatMap(([name, unit]) =>
    [4_000, 40_000].map((size) => [`${name} ×${size / 1000}k`, unit.repeat(Math.floor(size / unit.length)) + (unit.trim() === unit ? "" : "x")]),
  ),
  ...HEAVY,
];

/** Page code: every timing of one run. */
export async function measure(ordinary, pathological, reps = 5) {
  const M = window.__corvelTest.markup;
  const texts = [...ordinary, ...pathological].map(([, t]) => t);
  const times = await M.drawTimes(texts, reps);
  const window200 = await M.windowParses();
  return { times, window200 };
}

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];
const p95 = (xs) => sorted(xs)[Math.min(xs.length - 1, Math.ceil(xs.length * 0.95) - 1)];
const f = (ms) => (ms == null || Number.isNaN(ms) ? "-" : ms < 10 ? ms.toFixed(2) : ms.toFixed(1));

export function report(runs, where) {
  const names = [...ORDINARY, ...PATHOLOGICAL].map(([n]) => n);
  const all = (i, k) => runs.flatMap((r) => r.times[i][k]);
  console.log(`message markup in ${where} (${runs.length} run${runs.length === 1 ? "" : "s"}, ${runs[0].times[0].draw.length} draws each):`);
  console.log("  text                      draw median / p95 ms   parse ms   marked alone ms   plain-text ref ms   draw/ref   toPlainText ms   longest frame ms   settled ms");
  const med = {};
  names.forEach((n, i) => {
    const d = all(i, "draw");
    const ref = median(all(i, "plain"));
    med[n] = median(d);
    console.log(`  ${n.padEnd(24)}  ${f(median(d)).padStart(8)} / ${f(p95(d)).padEnd(8)}  ${f(median(all(i, "parse"))).padStart(8)}   ${f(median(all(i, "bare"))).padStart(12)}     ${f(ref).padStart(10)}        ${(median(d) / Math.max(ref, 0.01)).toFixed(0).padStart(6)}   ${f(median(all(i, "toPlain"))).padStart(8)}   ${f(Math.max(...all(i, "frame"))).padStart(12)}   ${f(median(all(i, "settle"))).padStart(9)}`);
  });
  const grows = [];
  for (const [n] of PATHOLOGICAL.filter(([n]) => n.endsWith("×4k"))) {
    const base = n.replace(/ ×4k$/, "");
    const ratio = med[`${base} ×40k`] / Math.max(med[n], 0.01);
    console.log(`  growth ${base.padEnd(10)} 40k/4k = ${ratio.toFixed(1)} (10 is linear)`);
    if (ratio > 20) grows.push(base);
  }
  const worst = names.map((n, i) => [n, Math.max(...all(i, "frame"))]).sort((a, b) => b[1] - a[1])[0];
  console.log(`  longest frame of any message (its draw, and its formulas drawn later): ${f(worst[1])} ms (${worst[0]})`);
  const w = runs.map((r) => r.window200);
  console.log(`  200-message window: first draw ${f(median(w.map((x) => x.drawMs)))} ms, ${median(w.map((x) => x.initial))} parses; parses after a reaction change ${Math.max(...w.map((x) => x.reaction))}, after user lookups resolve ${Math.max(...w.map((x) => x.lookup))}, after switching away and back ${Math.max(...w.map((x) => x.switchBack))}`);
  console.log(`  grows faster than its length: ${grows.length ? grows.join(", ") : "none"}`);
  console.log("  (\"marked alone\" is the bare parser without our rules, \"-\" where ours showed the text as written)");
}
