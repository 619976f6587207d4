// Entry point of the backend reachability probe; the REST client fills it in.
export function startBackendProbe(): void {}
