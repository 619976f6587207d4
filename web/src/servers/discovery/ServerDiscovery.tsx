// Public servers anyone can join: filters, 16 a page, and a join from each card.
import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { Trans, useLingui } from "@lingui/react/macro";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { withQuery } from "../../core/api/paths";
import { openConfirmDialog, showToast } from "../../ui/dialogs";
import { openServerFromRail } from "../rail/ServerList";
import { getServerState } from "../serverStoreState";
import { SERVER_CATEGORIES } from "../types";
import { joinAndScreen } from "../invite/joining";
import "./discovery.css";

export const DISCOVERY_PAGE_SIZE = 16;
export const DISCOVERY_TAGS = ["community", "chill", "fun", "memes", "gaming", "tech", "music"] as const;
export type DiscoverySort = "members" | "newest" | "oldest";
export type DiscoveryFilters = { keyword: string; tag: string | null; category: string | null; sort: DiscoverySort };

type Card = { id: string; name: string; description?: string; icon?: string | null; iconUrl?: string | null; memberCount?: number; tags?: string[]; isMember?: boolean };
type Page = { servers: Card[]; hasNext?: boolean; hasPrev?: boolean; nextOffset?: number | null; prevOffset?: number | null };

/** The request's query for the filters and the offset. */
export function discoveryQuery(f: DiscoveryFilters, offset: number): Record<string, string | number> {
  const q: Record<string, string | number> = { limit: DISCOVERY_PAGE_SIZE, offset };
  if (f.keyword.trim()) q.keyword = f.keyword.trim();
  if (f.tag) q.tag = f.tag;
  if (f.category) q.category = f.category;
  q.type = "public";
  q.sort = f.sort;
  return q;
}

const compact = (n: number, locale: string) => new Intl.NumberFormat(locale || "en", { notation: "compact" }).format(n);

export function ServerDiscovery() {
  const { t, i18n } = useLingui();
  const navigate = useNavigate();
  const [typed, setTyped] = useState("");
  const [filters, setFilters] = useState<DiscoveryFilters>({ keyword: "", tag: null, category: null, sort: "members" });
  const [offset, setOffset] = useState(0);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  // Every change of filter starts again at the first page.
  const change = (patch: Partial<DiscoveryFilters>) => {
    setFilters((f) => ({ ...f, ...patch }));
    setOffset(0);
  };
  const onType = (v: string) => {
    setTyped(v);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => change({ keyword: v }), 400);
  };

  const query = useQuery({
    queryKey: ["discover-servers", filters, offset],
    placeholderData: keepPreviousData,
    retry: false,
    queryFn: ({ signal }) => apiFetch<Page>(withQuery(API_ENDPOINTS.DISCOVER_SERVERS, discoveryQuery(filters, offset)), { signal }),
  });
  const servers = query.data?.servers ?? [];
  const active = (filters.keyword.trim() ? 1 : 0) + (filters.tag ? 1 : 0) + (filters.category ? 1 : 0);
  const page = Math.floor(offset / DISCOVERY_PAGE_SIZE) + 1;

  const join = async (card: Card) => {
    const ok = await openConfirmDialog({ title: card.name, body: card.description || t`No description yet.`, confirmLabel: t`Join server` });
    if (!ok) return;
    try {
      const r = await joinAndScreen(card.id, true, { name: card.name, description: card.description, icon: card.icon ?? card.iconUrl ?? null, memberCount: (card.memberCount ?? 0) + 1 });
      if (!r.success) return void showToast(r.error || t`Couldn't join this server. Try again later.`, "error");
      showToast(t`You've joined the server`, "success");
      const server = getServerState().servers.find((s) => s.id === r.serverId);
      if (server) openServerFromRail(server, (to) => void navigate(to));
      else void navigate(`/servers/${encodeURIComponent(r.serverId)}`);
    } catch {
      showToast(t`Couldn't join this server. Check your connection and try again.`, "error");
    }
  };
  const openMember = (card: Card) => {
    const server = getServerState().servers.find((s) => s.id === card.id);
    if (server) openServerFromRail(server, (to) => void navigate(to));
    else void navigate(`/servers/${encodeURIComponent(card.id)}`);
  };

  return (
    <div className="discovery">
      <header className="discovery-head">
        <span className="discovery-kicker">
          <Trans>Discover</Trans>
        </span>
        <h1>
          <Trans>Find your people</Trans>
        </h1>
        <p>
          <Trans>Public servers anyone can join. Pick one and say hi.</Trans>
        </p>
      </header>
      <div className="discovery-body">
        <aside className="discovery-categories" aria-label={t`Categories`}>
          <button type="button" aria-pressed={filters.category === null} onClick={() => change({ category: null })}>
            <Trans>All servers</Trans>
          </button>
          {SERVER_CATEGORIES.map((c) => (
            <button key={c} type="button" aria-pressed={filters.category === c} onClick={() => change({ category: c })}>
              {c}
            </button>
          ))}
        </aside>
        <section className="discovery-main">
          <div className="discovery-controls">
            <div className="discovery-search">
              <input
                type="search"
                value={typed}
                placeholder={t`Search servers`}
                aria-label={t`Search servers`}
                onChange={(e) => onType(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") {
                    clearTimeout(timer.current);
                    change({ keyword: typed });
                  }
                }}
              />
              {typed && (
                <button type="button" className="discovery-clear-search" onClick={() => (clearTimeout(timer.current), setTyped(""), change({ keyword: "" }))}>
                  <Trans>Clear search</Trans>
                </button>
              )}
            </div>
            <label className="discovery-sort">
              <Trans>Sort by</Trans>
              <select value={filters.sort} onChange={(e) => change({ sort: e.target.value as DiscoverySort })}>
                <option value="members">{t`Most members`}</option>
                <option value="newest">{t`Newest`}</option>
                <option value="oldest">{t`Oldest`}</option>
              </select>
            </label>
            {active > 0 && (
              <button type="button" className="discovery-clear" onClick={() => (clearTimeout(timer.current), setTyped(""), change({ keyword: "", tag: null, category: null }))}>
                {t`Clear filters (${active})`}
              </button>
            )}
          </div>
          <div className="discovery-tags">
            {DISCOVERY_TAGS.map((tag) => (
              <button key={tag} type="button" className="discovery-tag" aria-pressed={filters.tag === tag} onClick={() => change({ tag: filters.tag === tag ? null : tag })}>
                {tag}
              </button>
            ))}
          </div>
          {query.isError ? (
            <p className="discovery-error" role="alert">
              <Trans>Couldn't load servers. Check your connection and try again.</Trans>
            </p>
          ) : query.isSuccess && servers.length === 0 ? (
            <div className="discovery-empty">
              <h2>
                <Trans>No servers match</Trans>
              </h2>
              <p>{active > 0 ? t`Nothing matches all of your filters at once.` : t`No public servers have been listed yet.`}</p>
            </div>
          ) : (
            <ul className="discovery-grid" aria-busy={query.isFetching}>
              {servers.map((card) => {
                const tags = card.tags ?? [];
                const icon = card.icon ?? card.iconUrl ?? null;
                return (
                  <li key={card.id}>
                    <button type="button" className="discovery-card" data-server-id={card.id} onClick={() => void (card.isMember ? openMember(card) : join(card))}>
                      {icon ? <img className="discovery-icon" src={icon} alt="" /> : <span className="discovery-icon">{card.name.trim().charAt(0).toUpperCase() || "?"}</span>}
                      <strong className="discovery-name">{card.name}</strong>
                      <span className="discovery-description">{card.description || t`No description yet.`}</span>
                      <span className="discovery-members">{t`${compact(card.memberCount ?? 0, i18n.locale)} members`}</span>
                      <span className="discovery-card-tags">
                        {tags.slice(0, 2).map((x) => (
                          <span key={x} className="discovery-card-tag">
                            {x}
                          </span>
                        ))}
                        {tags.length > 2 && <span className="discovery-card-tag">+{tags.length - 2}</span>}
                      </span>
                      {card.isMember && (
                        <span className="discovery-joined">
                          <Trans>Joined</Trans>
                        </span>
                      )}
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
          <nav className="discovery-pages">
            <button type="button" disabled={!query.data?.hasPrev} onClick={() => setOffset(query.data?.prevOffset ?? Math.max(0, offset - DISCOVERY_PAGE_SIZE))}>
              <Trans>Previous page</Trans>
            </button>
            <span className="discovery-page">{t`Page ${page}`}</span>
            <button type="button" disabled={!query.data?.hasNext} onClick={() => setOffset(query.data?.nextOffset ?? offset + DISCOVERY_PAGE_SIZE)}>
              <Trans>Next page</Trans>
            </button>
          </nav>
        </section>
      </div>
    </div>
  );
}

export default ServerDiscovery;
