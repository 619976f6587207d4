// Main page entry: zoom, the backend probe, the query cache, then the wiring and English, and
// the root.
import "@fontsource-variable/geologica";
import "@fontsource-variable/unbounded";
import "../ui/theme/base.css";
import { initZoom } from "./zoom";
import { installPageDrag } from "../core/windowDrag";
import { createLogger } from "../core/logger";
import { createQueryClient } from "../core/queryClient";
import { mountClient, whenContentLoaded } from "./mount";

performance.mark("corvel:main-start");
// Every area's stores, processors and hooks load beside the language rather than ahead of
// the page's load event; the root mounts once both are in.
const wired = Promise.all([import("./wiring").then((m) => m.wireClient()), import("./RealtimeLayer")]).then(() => {});
installPageDrag();
initZoom();
import("./backendProbe")
  .then((m) => m.startBackendProbe())
  .catch((e: unknown) => createLogger("App").warn("Backend reachability probe failed to start:", e));
const queryClient = createQueryClient();
whenContentLoaded(() => void mountClient(queryClient, wired));
