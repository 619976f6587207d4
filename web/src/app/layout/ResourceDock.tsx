// The resource dock: a tab on the right edge that slides out the client's CPU, memory and
// network use, sampled from the host only while it is open and the document visible.
import { useLingui } from "@lingui/react/macro";
import { useEffect, useState } from "react";
import { isDesktopHost } from "../../host";
import { getResourceStats, type ResourceStats } from "../../host/commands";
import { createLogger } from "../../core/logger";
import "./resourceDock.css";

const log = createLogger("ResourceDock");

export const RESOURCE_DOCK_KEY = "corvel-resource-dock-expanded";
export const POLL_MS = 1500;
const NARROW_BELOW = 768;

export function formatMemory(mib: number): string {
  return mib < 1024 ? `${mib} MB` : `${(mib / 1024).toFixed(1)} GB`;
}

export function formatRate(kib: number): string {
  if (kib < 1) return "0 KB/s";
  if (kib < 1024) return `${kib.toFixed(0)} KB/s`;
  return `${(kib / 1024).toFixed(1)} MB/s`;
}

function readExpanded(): boolean {
  try {
    return localStorage.getItem(RESOURCE_DOCK_KEY) === "1";
  } catch {
    return false;
  }
}

function writeExpanded(expanded: boolean): void {
  try {
    localStorage.setItem(RESOURCE_DOCK_KEY, expanded ? "1" : "0");
  } catch {
    // Storage refused: the state lasts for this page only.
  }
}

function useWide(): boolean {
  const [wide, setWide] = useState(() => window.innerWidth >= NARROW_BELOW);
  useEffect(() => {
    const onResize = () => setWide(window.innerWidth >= NARROW_BELOW);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return wide;
}

export function ResourceDock() {
  const { t } = useLingui();
  const desktop = isDesktopHost();
  const wide = useWide();
  const [expanded, setExpanded] = useState(readExpanded);
  const [stats, setStats] = useState<ResourceStats | null>(null);

  useEffect(() => {
    if (!expanded || !desktop) return;
    let live = true;
    const tick = () => {
      if (document.hidden) return;
      getResourceStats().then(
        (s) => {
          if (live) setStats(s);
        },
        (e) => {
          if (live) log.warn("get_resource_stats failed:", e);
        },
      );
    };
    tick();
    const timer = setInterval(tick, POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [expanded, desktop]);

  if (!desktop || !wide) return null;

  const toggle = () => {
    const next = !expanded;
    setExpanded(next);
    writeExpanded(next);
  };
  const dash = "—";
  const cpu = stats ? Math.min(100, Math.max(0, stats.cpu_percent)) : 0;

  return (
    <div className={`resource-dock${expanded ? " resource-dock--open" : ""}`}>
      <button
        type="button"
        className="resource-dock__tab"
        title={expanded ? t`Hide resource use` : t`Show resource use`}
        aria-expanded={expanded}
        onClick={toggle}
      >
        <span className="resource-dock__chevron" aria-hidden="true">
          {expanded ? "›" : "‹"}
        </span>
        <span className="resource-dock__label">{t`Resource use`}</span>
      </button>
      <section className="resource-dock__panel" aria-hidden={!expanded}>
        <h3 className="resource-dock__title">{t`App resource use`}</h3>
        <div className="resource-dock__row">
          <span>{t`CPU`}</span>
          <span data-testid="dock-cpu">{stats ? `${stats.cpu_percent.toFixed(1)}%` : dash}</span>
        </div>
        <div className="resource-dock__bar">
          <div className="resource-dock__fill" style={{ width: `${cpu}%` }} />
        </div>
        <div className="resource-dock__row">
          <span>{t`RAM`}</span>
          <span data-testid="dock-ram">{stats ? formatMemory(stats.app_memory_mb) : dash}</span>
        </div>
        <div className="resource-dock__row">
          <span>{t`Network`}</span>
          <span data-testid="dock-net">
            {stats ? `↓ ${formatRate(stats.net_rx_kbps)} ↑ ${formatRate(stats.net_tx_kbps)}` : dash}
          </span>
        </div>
      </section>
    </div>
  );
}
