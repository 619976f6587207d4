// Sums JUnit XML reports into one "N passed, N failed" line. A missing report counts as a failure.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

const [dir, ...files] = process.argv.slice(2);
let passed = 0;
let failed = 0;
let skipped = 0;
for (const file of files) {
  const path = join(dir, file);
  if (!existsSync(path)) {
    console.error(`[results] ${file} is missing: counted as one failure`);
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
  console.error(`[results] ${file}: ${n} test cases`);
}
if (skipped) console.error(`[results] ${skipped} skipped`);
console.log(`${passed} passed, ${failed} failed`);
