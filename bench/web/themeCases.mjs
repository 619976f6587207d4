// The theme switch benchmark's cases, shared by the Chromium and the WebKit runs: `measure`
// runs inside the signed-in page on the themes tab (its source is sent there), `report`
// prints medians with the ratio to the reference measured in the same page.
import { loadavg } from "node:os";

export async function measure(rounds = 30) {
  const T = window.__corvelTest.theme;
  // From the change to the first task after the next frame.
  const nextFrame = (change) =>
    new Promise((resolve) => {
      const t0 = performance.now();
      change();
      requestAnimationFrame(() => {
        const ch = new MessageChannel();
        ch.port1.onmessage = () => resolve(performance.now() - t0);
        ch.port2.postMessage(0);
      });
    });
  // From the change to a forced style and layout of the whole page: the frame's own work,
  // which the frame time above hides behind the display's refresh.
  const probe = document.querySelector(".community-card") ?? document.body;
  const restyle = (change) => {
    const t0 = performance.now();
    change();
    void getComputedStyle(probe).backgroundColor;
    void document.body.getBoundingClientRect();
    return performance.now() - t0;
  };
  const settle = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const colors = (hue) => {
    const out = {};
    const hex = (n) => n.toString(16).padStart(2, "0");
    for (const [i, f] of T.THEME_FIELDS.entries()) out[f] = `#${hex((hue + i * 5) % 256)}${hex((hue * 3 + i) % 256)}${hex((hue * 7) % 256)}`;
    return out;
  };
  // The reference: a frame after a change that touches no style (an attribute nothing reads).
  const marker = document.createElement("div");
  document.body.append(marker);
  const out = { palette: [], custom: [], reference: [], repaint: [], paletteWork: [], customWork: [] };
  for (let i = 0; i < rounds; i++) {
    await settle();
    out.reference.push(await nextFrame(() => marker.setAttribute("data-round", String(i))));
    await settle();
    // A second reference: the whole window repainted, without a restyle of the page.
    out.repaint.push(await nextFrame(() => document.body.style.setProperty("background-color", i % 2 ? "#101010" : "#202020")));
    await settle();
    document.body.style.removeProperty("background-color");
    await settle();
    out.palette.push(await nextFrame(() => T.setPalette(i % 2 ? "nord" : "dracula")));
    await settle();
    out.custom.push(await nextFrame(() => T.applyTheme(`bench-${i % 2}`, colors(i % 2 ? 40 : 200))));
    await settle();
    T.clearTheme();
    await settle();
    out.paletteWork.push(restyle(() => T.setPalette(i % 2 ? "nord" : "dracula")));
    await settle();
    out.customWork.push(restyle(() => T.applyTheme(`bench-${i % 2}`, colors(i % 2 ? 40 : 200))));
    await settle();
    T.clearTheme();
  }
  marker.remove();
  return out;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

export function report(runs, engine) {
  const all = (k) => runs.flatMap((r) => r[k]);
  console.log(`machine: load average ${loadavg().map((x) => x.toFixed(2)).join(" ")}; ${engine}, ${runs.length} runs × ${runs[0].reference.length} rounds`);
  const rows = [
    ["palette switch (dracula ⇄ nord) to the next frame", "palette", "reference", "a frame after a style-free change"],
    ["", "palette", "repaint", "a frame after repainting the whole window"],
    ["custom theme applied (39 fields) to the next frame", "custom", "reference", "a frame after a style-free change"],
    ["", "custom", "repaint", "a frame after repainting the whole window"],
    // The style and layout work alone is under a frame: shown as a share of the reference frame.
    ["palette switch to a forced style and layout", "paletteWork", "reference", "a frame after a style-free change"],
    ["custom theme applied to a forced style and layout", "customWork", "reference", "a frame after a style-free change"],
  ];
  for (const [label, k, refKey, refLabel] of rows) {
    const v = median(all(k));
    const ref = median(all(refKey));
    console.log(`${label || "  the same"}: median ${v.toFixed(2)} ms = ${(v / ref).toFixed(2)}× ${refLabel} (${ref.toFixed(2)} ms)`);
  }
}
