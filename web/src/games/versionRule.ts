// Which registry entries this client may use.

// A part counts only when it is a whole number throughout: "9beta" is 0, not 9.
function parts(version: string): number[] {
  const split = version.split(".");
  return [0, 1, 2].map((i) => {
    const part = split[i] ?? "";
    return /^\d+$/.test(part) ? Number(part) : 0;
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
