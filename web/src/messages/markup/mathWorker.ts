// Typesets formulas off the page's thread: the typesetter cannot be stopped midway, so a
// formula that runs too long is stopped by ending this worker (see typesetter.ts).
import katex from "katex";
import { KATEX_OPTIONS, MAX_MATH_OUTPUT, type MathJob, type MathReply } from "./mathOptions";

const reply = (r: MathReply) => postMessage(r);

self.onmessage = (e: MessageEvent<MathJob>) => {
  const { id, expr, display } = e.data;
  try {
    const html = katex.renderToString(expr, { ...KATEX_OPTIONS, displayMode: display });
    reply(html.length > MAX_MATH_OUTPUT ? { id, over: true } : { id, html });
  } catch {
    reply({ id, error: true });
  }
};

reply({ ready: true });
