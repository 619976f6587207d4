// GET /api/status: the backend status document the client probes.
import { URLS } from "../ports.mjs";

export function register({ app, model }) {
  app.get("/api/status", () => ({
    status: model.status?.status ?? "ok",
    backendUrl: URLS.rest,
    alternateBackendUrls: [],
    checks: model.status?.checks ?? {},
  }));
}
