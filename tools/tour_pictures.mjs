// Draws the feature tour's pictures from simple shapes in Debian's Chromium and writes them
// as JPEG into web/public/images/tour/. Run by hand when they change; the outputs are committed.
//   node tools/tour_pictures.mjs
import { writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { createRequire } from "node:module";

const require = createRequire(resolve(import.meta.dirname, "../web/package.json"));
const { chromium } = require("playwright-core");
const out = resolve(import.meta.dirname, "../web/public/images/tour");

function draw(name) {
  const c = document.createElement("canvas");
  c.width = 1120;
  c.height = 520;
  const g = c.getContext("2d");
  const bg = g.createLinearGradient(0, 0, 1120, 520);
  bg.addColorStop(0, "#2a0f26");
  bg.addColorStop(1, "#120610");
  g.fillStyle = bg;
  g.fillRect(0, 0, 1120, 520);
  const card = (x, y, w, h, fill) => {
    g.fillStyle = fill;
    g.beginPath();
    g.roundRect(x, y, w, h, 18);
    g.fill();
  };
  const dot = (x, y, r, fill) => {
    g.fillStyle = fill;
    g.beginPath();
    g.arc(x, y, r, 0, Math.PI * 2);
    g.fill();
  };
  if (name === "lounge") {
    card(80, 60, 960, 400, "#3a1634");
    for (let i = 0; i < 3; i++) card(130 + i * 300, 110, 260, 170, ["#ff8a3d", "#7b5cff", "#29c2a6"][i]);
    for (let i = 0; i < 5; i++) card(130, 310 + i * 0, 860 - i * 150, 26, "#5a2450");
    for (let i = 0; i < 4; i++) dot(160 + i * 60, 400, 22, ["#ffd166", "#ef476f", "#06d6a0", "#118ab2"][i]);
  } else if (name === "profile") {
    card(260, 40, 600, 440, "#3a1634");
    card(260, 40, 600, 150, "#7b5cff");
    dot(380, 190, 70, "#ff8a3d");
    dot(430, 240, 16, "#29c2a6");
    card(320, 290, 360, 30, "#f4e6d8");
    card(320, 340, 240, 20, "#8a6b84");
    for (let i = 0; i < 3; i++) card(320 + i * 170, 390, 150, 60, "#5a2450");
  } else {
    const palettes = [
      ["#ff8a3d", "#2a0f26", "#f4e6d8"],
      ["#29c2a6", "#0f2a26", "#e6f4f1"],
      ["#7b5cff", "#16122a", "#ece6ff"],
    ];
    palettes.forEach(([accent, base, text], i) => {
      const x = 120 + i * 310;
      card(x, 80, 260, 360, base);
      card(x + 20, 100, 220, 40, accent);
      for (let k = 0; k < 4; k++) card(x + 20, 170 + k * 60, 220 - k * 30, 24, text);
      dot(x + 220, 400, 18, accent);
    });
  }
  return c.toDataURL("image/jpeg", 0.86);
}

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--headless", "--no-sandbox"] });
const page = await browser.newPage();
for (const name of ["lounge", "profile", "themes"]) {
  const url = await page.evaluate(draw, name);
  writeFileSync(resolve(out, `${name}.jpg`), Buffer.from(url.split(",")[1], "base64"));
  console.log(`${name}.jpg`);
}
await browser.close();
