// Sums JUnit XML reports into one "N passed, N failed" line: node tools/count_results.mjs <dir>
// <report-or-folder> ...; a folder counts every report in it. A missing report counts as a failure.
import { existsSync, readFileSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";

const [dir, ...names] = process.argv.slice(2);
let passed = 0;
let failed = 0;
let skipped = 0;
const reports = [];
for (const name of names) {
  const path = join(dir, name);
  if (existsSync(path) && statSync(path).isDirectory()) {
    const inside = readdirSync(path).filter((f) => f.endsWith(".xml")).sort();
    if (!inside.length) {
      console.error(`[results] ${name} holds no report: counted as one failure`);
      failed += 1;
    }
    for (const f of inside) reports.push([`${name}/${f}`, join(path, f)]);
  } else reports.push([name, path]);
}
for (const [name, path] of reports) {
  if (!existsSync(path)) {
    console.error(`[results] ${name} is missing: counted as one failure`);
    failed += 1;
    continue;
  }
  const xml = readFileSync(path, "utf8");
  // Each <testcase> runs until its closing tag or its own "/>". Its attributes are read as
  // quoted values: a test's name may hold a bare ">", which would otherwise end the tag early
  // and, with a failure further on, swallow every case up to that failure's closing tag.
  const re = /<testcase\b((?:[^>"]|"[^"]*")*?)(\/>|>([\s\S]*?)<\/testcase>)/g;
  let m;
  let n = 0;
  while ((m = re.exec(xml))) {
    n += 1;
    const attrs = m[1];
    const body = m[3] ?? "";
    if (/<(failure|error)\b/.test(body) || /status="fail(ed)?"/.test(attrs)) failed += 1;
    else if (/<skipped\b/.test(body) || /status="(notrun|disabled|skipped)"/.test(attrs)) skipped += 1;
    else passed += 1;
  }
  console.error(`[results] ${name}: ${n} test cases`);
}
if (skipped) console.error(`[results] ${skipped} skipped`);
console.log(`${passed} passed, ${failed} failed`);
