import { Component, type ErrorInfo, type ReactNode } from "react";
import { Trans } from "@lingui/react/macro";
import { createLogger } from "../core/logger";
import { hideSplash } from "./splashControl";
import "../ui/screenCover.css";
import "./errorBoundary.css";

const log = createLogger("ErrorBoundary");
const RELOAD_KEY = "corvel:chunk-reload-attempted";
const STALE_MODULE = [
  "Failed to fetch dynamically imported module",
  "Importing a module script failed",
  "Loading chunk",
  "Loading CSS chunk",
];

// Leaving the page aborts the imports still loading, and they fail like a stale build's;
// a reload then would cancel the navigation and keep the old address.
let leaving = false;
window.addEventListener("beforeunload", () => {
  leaving = true;
});
window.addEventListener("pageshow", () => {
  leaving = false;
});

type Props = {
  name?: string;
  fallback?: (error: Error, reset: () => void) => ReactNode;
  message?: string;
  children?: ReactNode;
};
type State = { error: Error | null; reloading: boolean };

function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** Returns true when the page is being reloaded to pick up a newer build, or is being left. */
function reloadForStaleModule(error: unknown): boolean {
  const text = errorText(error);
  try {
    if (!STALE_MODULE.some((s) => text.includes(s))) {
      sessionStorage.removeItem(RELOAD_KEY);
      return false;
    }
    if (leaving) return true;
    if (sessionStorage.getItem(RELOAD_KEY) === null) {
      sessionStorage.setItem(RELOAD_KEY, String(Date.now()));
      log.warn("Stale chunk detected — reloading to pick up new build");
      window.location.reload();
      return true;
    }
    log.error("Chunk load failed even after reload — likely offline or CDN issue");
  } catch {
    /* storage unavailable: show the error screen */
  }
  return false;
}

export class ErrorBoundary extends Component<Props, State> {
  state: State = { error: null, reloading: false };
  private errorCount = 0;

  static getDerivedStateFromError(error: Error): Partial<State> {
    return { error };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    if (this.props.name === "Root") hideSplash();
    if (reloadForStaleModule(error)) {
      this.setState({ reloading: true });
      return;
    }
    log.error("Error caught by boundary:", errorText(error), info.componentStack, this.props.name ?? "Unknown");
    this.errorCount += 1;
    this.forceUpdate();
  }

  private reset = () => {
    if (this.errorCount > 3) {
      window.location.reload();
      return;
    }
    this.setState({ error: null });
  };

  render(): ReactNode {
    const { error, reloading } = this.state;
    if (reloading) return null;
    if (!error) return this.props.children;
    if (this.props.fallback) return this.props.fallback(error, this.reset);
    return (
      <div className="error-boundary screen-cover" role="alert">
        <div className="error-boundary-box">
          <h2>
            <Trans>Something went wrong</Trans>
          </h2>
          <p>
            {this.props.message ?? (
              <Trans>We're sorry, but something unexpected happened. Please try refreshing the page.</Trans>
            )}
          </p>
          {this.errorCount >= 3 && (
            <p className="error-boundary-warning">
              <Trans>Multiple errors detected. Consider refreshing the page.</Trans>
            </p>
          )}
          <div className="error-boundary-actions">
            <button type="button" className="button button-primary" onClick={this.reset}>
              <Trans>Try Again</Trans>
            </button>
            <button type="button" className="button" onClick={() => window.location.assign("/")}>
              <Trans>Go Home</Trans>
            </button>
          </div>
        </div>
      </div>
    );
  }
}
