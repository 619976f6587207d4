// The quick switcher: jump to a server, channel or person by name. Loaded on first open.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { useNavigate } from "react-router";
import { Trans, useLingui } from "@lingui/react/macro";
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { closeQuickSwitcher } from "../ui/quickSwitcherStore";
import { rootHooks } from "./rootHooks";
import { localResults, mergeResults, remoteResults, resultRoute, type SwitcherResult } from "./switcherResults";
import "./quickSwitcher.css";

const REMOTE_MIN = 3;
const REMOTE_DELAY_MS = 300;

function useRemoteResults(query: string): SwitcherResult[] {
  const [remote, setRemote] = useState<SwitcherResult[]>([]);
  useEffect(() => {
    const q = query.trim();
    if (q.length < REMOTE_MIN) {
      setRemote([]);
      return;
    }
    const ctl = new AbortController();
    const timer = setTimeout(() => {
      apiFetch(`${API_ENDPOINTS.SEARCH_GLOBAL}?q=${encodeURIComponent(q)}`, { signal: ctl.signal }).then(
        (answer) => !ctl.signal.aborted && setRemote(remoteResults(answer)),
        () => {},
      );
    }, REMOTE_DELAY_MS);
    return () => {
      clearTimeout(timer);
      ctl.abort();
    };
  }, [query]);
  return remote;
}

export default function QuickSwitcher() {
  const { t } = useLingui();
  const navigate = useNavigate();
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const remote = useRemoteResults(query);
  const results = useMemo(() => {
    const local = localResults(query, { servers: rootHooks.getServers(), channelMap: rootHooks.getChannelMap(), friends: rootHooks.getFriends() });
    return mergeResults(local, remote);
  }, [query, remote]);

  useEffect(() => input.current?.focus(), []);
  useEffect(() => {
    list.current?.querySelector<HTMLElement>(`[data-index="${selected}"]`)?.scrollIntoView?.({ block: "nearest" });
  }, [selected]);

  const open = (r: SwitcherResult | undefined) => {
    if (!r) return;
    const to = resultRoute(r);
    closeQuickSwitcher();
    if (to) void navigate(to);
  };

  const onKey = (e: KeyboardEvent) => {
    if (e.key === "ArrowDown") {
      e.preventDefault();
      setSelected((i) => Math.min(i + 1, Math.max(results.length - 1, 0)));
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      setSelected((i) => Math.max(i - 1, 0));
    } else if (e.key === "Enter") {
      e.preventDefault();
      open(results[selected]);
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      closeQuickSwitcher();
    }
  };

  const q = query.trim();
  const groups: Array<[SwitcherResult["type"], string]> = [
    ["server", q ? t`Servers` : t`Recent`],
    ["channel", t`Channels`],
    ["user", t`People`],
  ];
  let index = 0;

  return createPortal(
    <div className="quick-switcher-backdrop" onMouseDown={(e) => e.target === e.currentTarget && closeQuickSwitcher()}>
      <div className="quick-switcher" role="dialog" aria-modal="true" aria-label={t`Quick Switcher`} onKeyDown={onKey}>
        <input
          ref={input}
          className="quick-switcher-input"
          value={query}
          placeholder={t`Where would you like to go?`}
          onChange={(e) => {
            setQuery(e.target.value);
            setSelected(0);
          }}
        />
        <div className="quick-switcher-list" ref={list} role="listbox">
          {results.length === 0 &&
            (q ? (
              <div className="quick-switcher-empty">
                <Trans>No results for “{query}”</Trans>
              </div>
            ) : (
              <div className="quick-switcher-empty">
                <strong>
                  <Trans>Search servers, channels, and people</Trans>
                </strong>
                <span>
                  <Trans>Type to search or browse your recent servers below</Trans>
                </span>
              </div>
            ))}
          {groups.map(([type, heading]) => {
            const rows = results.filter((r) => r.type === type);
            if (rows.length === 0) return null;
            return (
              <div key={type} className="quick-switcher-group">
                <div className="quick-switcher-heading">{heading}</div>
                {rows.map((r) => {
                  const i = index++;
                  return (
                    <div
                      key={`${r.type}:${r.id}`}
                      role="option"
                      aria-selected={i === selected}
                      data-index={i}
                      data-type={r.type}
                      className="quick-switcher-row"
                      onMouseEnter={() => setSelected(i)}
                      onClick={() => open(r)}
                    >
                      <span className="quick-switcher-name">{r.type === "channel" ? `# ${r.name}` : r.name}</span>
                      {(r.serverName ?? r.subtitle) && <span className="quick-switcher-sub">{r.serverName ?? r.subtitle}</span>}
                    </div>
                  );
                })}
              </div>
            );
          })}
        </div>
        <div className="quick-switcher-hints">
          <span>
            <kbd>↑</kbd>
            <kbd>↓</kbd> <Trans>navigate</Trans>
          </span>
          <span>
            <kbd>↵</kbd> <Trans>go</Trans>
          </span>
          <span>
            <kbd>Esc</kbd> <Trans>close</Trans>
          </span>
        </div>
      </div>
    </div>,
    document.body,
  );
}
