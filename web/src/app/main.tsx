// Main page entry: zoom and window dragging at once; then the backend probe and the client
// (English, the wiring, the root).
import "@fontsource-variable/geologica";
import "@fontsource-variable/unbounded";
import "../ui/theme/base.css";
import { initZoom } from "./zoom";
import { installPageDrag } from "../core/windowDrag";
import { createLogger } from "../core/logger";
import { isDesktopHost } from "../host";
import { initI18n } from "../i18n";
import { renderFatalScreen } from "./fatalScreen";
import { hideSplash } from "./splashControl";
import { whenLoadedAndPainted } from "./whenLoaded";

performance.mark("corvel:main-start");
installPageDrag();
initZoom();

// The splash needs nothing more. In the desktop shell the page's files come from memory, so
// the rest loads once the page's load event has run (it would otherwise hold it back) and the
// splash has painted; the splash stays up for its own minimum time meanwhile. On the website
// it loads at once, beside the page's other files. English and the wiring load side by side
// with React and the root, which mounts once both are in.
const restMayLoad = isDesktopHost() ? whenLoadedAndPainted() : Promise.resolve();
void restMayLoad.then(() =>
  import("./backendProbe")
    .then((m) => m.startBackendProbe())
    .catch((e: unknown) => createLogger("App").warn("Backend reachability probe failed to start:", e)),
);
restMayLoad
  .then(() => {
    const ready = Promise.all([
      initI18n(),
      import("./wiring").then((m) => m.wireClient()),
      import("./RealtimeLayer"),
    ]).then(() => {});
    return import("./mount").then((m) => m.startClient(ready));
  })
  .catch((e: unknown) => {
    createLogger("App").error("Failed to start:", e);
    hideSplash();
    renderFatalScreen(e);
  });
