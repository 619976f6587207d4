// GET /api/status: the backend status document the client probes.
export function register({ app, model, ports }) {
  app.get("/api/status", () => ({
    status: model.status?.status ?? "ok",
    backendUrl: `http://127.0.0.1:${ports.rest}`,
    alternateBackendUrls: [],
    checks: model.status?.checks ?? {},
  }));
}
