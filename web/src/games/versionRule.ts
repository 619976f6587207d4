// Which registry entries this client may use.

function parts(version: string): number[] {
  const split = version.split(".");
  return [0, 1, 2].map((i) => {
    const n = parseInt(split[i] ?? "", 10);
    return Number.isNaN(n) ? 0 : n;
  });
}

/** Negative, zero or positive as `a` is below, equal to or above `b`; three numbered parts, the rest ignored. */
export function compareVersions(a: string, b: string): number {
  const x = parts(a);
  const y = parts(b);
  for (let i = 0; i < 3; i++) if (x[i] !== y[i]) return x[i] - y[i];
  return 0;
}

/** True when an entry's lowest version (absent: "0.0.0") is not above the app's. */
export function versionAllows(minAppVersion: string | undefined, appVersion: string): boolean {
  return compareVersions(minAppVersion ?? "0.0.0", appVersion) <= 0;
}
