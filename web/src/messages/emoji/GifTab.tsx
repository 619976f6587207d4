// The picker's GIF tab: featured GIFs and trending terms on opening, search 300 ms after the
// last key, more pages near the end of the list; a click registers the share and picks.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { createLogger } from "../../core/logger";
import {
  cachedGifPages,
  chosenGifUrl,
  featuredGifs,
  gifPreviewUrl,
  registerGifShare,
  searchGifs,
  trendingTerms,
  TRENDING_CHIPS,
  type GifPage,
} from "./gifSearch";
import { ExpressionSearch, TabSection, useDebouncedQuery } from "./tabParts";
import type { GifResult } from "./types";
import "./expressionTabs.css";

const log = createLogger("GifTab");

export const LOAD_MORE_WITHIN_PX = 200;

export type GifTabProps = {
  /** The chosen GIF's URL to send, and the result's id. */
  onPick: (url: string, id: string) => void;
  /** Fills the search with this text when given (the composer's /gif). */
  initialQuery?: string;
};

export function GifTab({ onPick, initialQuery }: GifTabProps) {
  const { t } = useLingui();
  const { text, setText, query, setNow } = useDebouncedQuery(initialQuery ?? "");
  const [featured, setFeatured] = useState<GifResult[]>([]);
  const [terms, setTerms] = useState<string[]>([]);
  // The pages of the query they answer; another query's pages never show.
  const [found, setFound] = useState<{ query: string; pages: GifPage[] } | null>(null);
  const [more, setMore] = useState(false);
  const scroller = useRef<HTMLDivElement>(null);
  const current = useRef(query);
  current.current = query;

  useEffect(() => {
    featuredGifs().then(setFeatured, (e: unknown) => log.error("Loading featured GIFs failed:", e));
    trendingTerms().then(setTerms, (e: unknown) => log.error("Loading trending terms failed:", e));
  }, []);

  useEffect(() => {
    if (!query) return setFound(null);
    const cached = cachedGifPages(query);
    if (cached?.length) return setFound({ query, pages: cached });
    let live = true;
    searchGifs(query).then(
      (page) => live && setFound({ query, pages: [page] }),
      (e: unknown) => log.error("GIF search failed:", e),
    );
    return () => {
      live = false;
    };
  }, [query]);

  const pages = found && found.query === query ? found.pages : null;
  const next = pages?.at(-1)?.next ?? "";

  const loadMore = useCallback(() => {
    const el = scroller.current;
    if (!el || !query || !next || more) return;
    if (el.scrollHeight - el.scrollTop - el.clientHeight > LOAD_MORE_WITHIN_PX) return;
    setMore(true);
    searchGifs(query, next)
      .then((page) => {
        if (current.current !== query) return;
        setFound((f) => (f && f.query === query && f.pages.at(-1)?.next === next ? { query, pages: [...f.pages, page] } : f));
      })
      .catch((e: unknown) => log.error("Loading more GIFs failed:", e))
      .finally(() => setMore(false));
  }, [query, next, more]);

  // A page too short to scroll asks for the next one at once.
  useLayoutEffect(loadMore, [loadMore, pages]);

  const pick = (r: GifResult) => {
    registerGifShare(r.id, query);
    onPick(chosenGifUrl(r), r.id);
  };

  const searching = query !== "";
  const results = searching ? (pages?.flatMap((p) => p.results) ?? []) : featured;
  return (
    <div className="expression-tab gif-tab">
      <ExpressionSearch value={text} placeholder={t`Search GIFs`} onChange={setText} />
      {!searching && terms.length > 0 && (
        <div className="gif-tab-terms">
          {terms.slice(0, TRENDING_CHIPS).map((term) => (
            <button key={term} type="button" className="gif-tab-term" onClick={() => setNow(term)}>
              {term}
            </button>
          ))}
        </div>
      )}
      <div className="expression-tab-scroll" ref={scroller} onScroll={loadMore}>
        <TabSection title={t`Server GIFs`}>
          <p className="expression-tab-empty">{t`This server doesn't have any GIFs yet`}</p>
        </TabSection>
        <TabSection title={searching ? t`Tenor Results` : t`Trending GIFs`}>
          {searching && pages && results.length === 0 ? (
            <p className="expression-tab-empty">{t`No GIFs found for "${query}"`}</p>
          ) : (
            <div className="expression-grid gif-grid">
              {results.map((r, i) => (
                <button key={`${r.id}:${i}`} type="button" className="expression-cell gif-cell" title={r.title || r.content_description || undefined} onClick={() => pick(r)} data-gif-id={r.id}>
                  <img src={gifPreviewUrl(r)} alt={r.content_description || r.title || ""} loading="lazy" />
                </button>
              ))}
            </div>
          )}
        </TabSection>
        <p className="expression-tab-credit">{t`Powered by Tenor`}</p>
      </div>
    </div>
  );
}
