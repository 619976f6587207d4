// Main page entry: the wiring, zoom, the backend probe, the query cache, then English and
// the root.
import "@fontsource-variable/geologica";
import "@fontsource-variable/unbounded";
import "../ui/theme/designTokens.css";
import { initZoom } from "./zoom";
import { installPageDrag } from "../core/windowDrag";
import { createLogger } from "../core/logger";
import { createQueryClient } from "../core/queryClient";
import { mountClient, whenContentLoaded } from "./mount";
import { wireClient } from "./wiring";

performance.mark("corvel:main-start");
wireClient();
installPageDrag();
initZoom();
import("./backendProbe")
  .then((m) => m.startBackendProbe())
  .catch((e: unknown) => createLogger("App").warn("Backend reachability probe failed to start:", e));
const queryClient = createQueryClient();
whenContentLoaded(() => void mountClient(queryClient));
