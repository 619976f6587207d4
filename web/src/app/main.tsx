// Main page entry: zoom, the backend probe, the query cache, then the wiring and English, and
// the root.
import "@fontsource-variable/geologica";
import "@fontsource-variable/unbounded";
import "../ui/theme/base.css";
import { initZoom } from "./zoom";
import { installPageDrag } from "../core/windowDrag";
import { createLogger } from "../core/logger";
import { createQueryClient } from "../core/queryClient";
import { isDesktopHost } from "../host";
import { mountClient, whenContentLoaded, whenLoaded } from "./mount";

performance.mark("corvel:main-start");
// In the desktop shell the page's files come from memory, so every area's stores, processors
// and hooks load after the page's load event, which they would otherwise hold back, without
// delaying the root; on the website they load at once, beside the page's other files. The
// root mounts once they and the language are in.
const areasMayLoad = isDesktopHost() ? whenLoaded() : Promise.resolve();
const wired = areasMayLoad
  .then(() => Promise.all([import("./wiring").then((m) => m.wireClient()), import("./RealtimeLayer")]))
  .then(() => {});
installPageDrag();
initZoom();
import("./backendProbe")
  .then((m) => m.startBackendProbe())
  .catch((e: unknown) => createLogger("App").warn("Backend reachability probe failed to start:", e));
const queryClient = createQueryClient();
whenContentLoaded(() => void mountClient(queryClient, wired));
