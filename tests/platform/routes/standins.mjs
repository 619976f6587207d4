// Stand-ins for the sites around the platform that the client links to or loads: the server
// preview site, the terms page, the download page and the hosted captcha widget's script.
import { escapeHtml, rawAnswer } from "../raw.mjs";

const page = (title, body) =>
  rawAnswer("text/html; charset=utf-8", `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${escapeHtml(title)}</title></head><body>${body}</body></html>`);

// The widget's API as the client calls it: render(container, options), reset(id), remove(id).
// Solving gives "solved." followed by the site key, which registration accepts.
const WIDGET = `(() => {
  const widgets = new Map();
  let next = 1;
  window.turnstile = {
    render(container, options) {
      const id = String(next++);
      const button = document.createElement("button");
      button.type = "button";
      button.dataset.captchaWidget = id;
      button.dataset.sitekey = String(options.sitekey);
      button.dataset.theme = String(options.theme);
      button.textContent = "Solve the test challenge";
      button.addEventListener("click", () => {
        button.textContent = "Solved";
        options.callback && options.callback("solved." + options.sitekey);
      });
      container.appendChild(button);
      widgets.set(id, { button, options });
      return id;
    },
    reset(id) {
      const w = widgets.get(String(id));
      if (w) w.button.textContent = "Solve the test challenge";
    },
    remove(id) {
      const w = widgets.get(String(id));
      if (w) w.button.remove();
      widgets.delete(String(id));
    },
    expire(id) {
      const w = widgets.get(String(id));
      if (w && w.options["expired-callback"]) w.options["expired-callback"]();
    },
  };
})();
`;

export function register(ctx) {
  const { app } = ctx;
  app.get("/captcha/widget.js", () => rawAnswer("text/javascript; charset=utf-8", WIDGET));
  app.get("/download", () => page("Download Corvel", "<h1>Download Corvel</h1><p>The test platform's download page.</p>"));
  app.get("/terms", () => page("Terms of Service", "<h1>Terms of Service and Privacy Policy</h1><p>The test platform's terms.</p>"));
  app.get("/preview/server/:serverId", ({ params }) => {
    const server = ctx.world.servers.find((s) => s.id === params.serverId);
    const name = server?.name ?? "Unknown server";
    return page(`${name} · preview`, `<h1 data-preview-server="${escapeHtml(params.serverId)}">${escapeHtml(name)}</h1><p>Server preview</p>`);
  });
}

export function control() {
  return {};
}
