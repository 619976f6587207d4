// The link-preview stand-in: pages on the platform that a message may link, and the embeds
// a preview service would send for them.
import { URLS } from "../ports.mjs";
import { escapeHtml, rawAnswer } from "../raw.mjs";
import { everyEmbed } from "../fixtures/mediaMessages.mjs";

const PAGE = new RegExp(`${URLS.rest.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}/link-preview/([a-z]+)`, "g");

/** The embeds for the platform's preview pages a text links, in order; "all" gives every type. */
export function previewEmbeds(content) {
  const all = everyEmbed();
  const out = [];
  for (const [, kind] of String(content ?? "").matchAll(PAGE)) {
    for (const e of kind === "all" ? all : all.filter((x) => x.type === kind)) if (!out.includes(e)) out.push(e);
  }
  return structuredClone(out);
}

export function register(ctx) {
  ctx.app.get("/link-preview/:kind", ({ params }) =>
    rawAnswer("text/html; charset=utf-8", `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${escapeHtml(params.kind)}</title></head><body><h1>${escapeHtml(params.kind)}</h1></body></html>`),
  );
}
