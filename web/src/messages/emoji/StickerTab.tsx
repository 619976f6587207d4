// The picker's sticker tab: the servers' stickers (searched here) with the most used ones of
// the current server, and GIPHY's trending or searched stickers.
import { useEffect, useMemo, useState } from "react";
import { useStore } from "zustand";
import { useLingui } from "@lingui/react/macro";
import { createLogger } from "../../core/logger";
import { giphySearch, giphySticker, giphyTrending } from "./gifSearch";
import { fetchMissingStickers, getFrequentStickers, searchStickers, stickerStore, trackStickerUsage } from "./stickerStore";
import { ExpressionSearch, TabSection, useDebouncedQuery } from "./tabParts";
import type { GifResult, StickerRecord } from "./types";
import "./expressionTabs.css";

const log = createLogger("StickerTab");

export const FREQUENT_STICKERS = 8;

export type StickerTabProps = {
  serverId: string | null;
  /** Other servers whose stickers are offered too. */
  otherServerIds?: readonly string[];
  /** A server sticker has a serverId; a GIPHY sticker an empty one. */
  onPick: (sticker: StickerRecord) => void;
};

const NO_IDS: readonly string[] = [];

function StickerCell({ sticker, onPick }: { sticker: StickerRecord; onPick: (s: StickerRecord) => void }) {
  return (
    <button type="button" className="expression-cell sticker-cell" title={sticker.name} onClick={() => onPick(sticker)} data-sticker-id={sticker.id}>
      <img src={sticker.url} alt={sticker.name} loading="lazy" />
    </button>
  );
}

export function StickerTab({ serverId, otherServerIds = NO_IDS, onPick }: StickerTabProps) {
  const { t } = useLingui();
  const { text, setText, query } = useDebouncedQuery("");
  const serverIds = useMemo(() => [...new Set([...(serverId ? [serverId] : []), ...otherServerIds])], [serverId, otherServerIds]);
  const lists = useStore(stickerStore, (s) => s.byServer);
  const [trending, setTrending] = useState<GifResult[]>([]);
  const [giphy, setGiphy] = useState<{ query: string; results: GifResult[] } | null>(null);

  useEffect(() => fetchMissingStickers(serverIds), [serverIds]);
  useEffect(() => {
    giphyTrending().then(setTrending, (e: unknown) => log.error("Loading trending stickers failed:", e));
  }, []);
  useEffect(() => {
    if (!query) return;
    let live = true;
    giphySearch(query).then(
      (results) => live && setGiphy({ query, results }),
      (e: unknown) => log.error("GIPHY sticker search failed:", e),
    );
    return () => {
      live = false;
    };
  }, [query]);

  const searching = query !== "";
  // `lists` redraws the tab when a list arrives; the searches read the same store.
  const serverStickers = searching ? searchStickers(query, serverIds) : serverIds.flatMap((id) => lists[id] ?? []);
  const frequent = !searching && serverId ? getFrequentStickers(serverId, FREQUENT_STICKERS) : [];
  const outside = searching ? (giphy?.query === query ? giphy.results : null) : trending;

  // The ranking lives in local storage: a pick draws the tab again with it.
  const [, setPicks] = useState(0);
  const pickServer = (s: StickerRecord) => {
    trackStickerUsage(s.id);
    setPicks((n) => n + 1);
    onPick(s);
  };

  return (
    <div className="expression-tab sticker-tab">
      <ExpressionSearch value={text} placeholder={t`Search stickers`} onChange={setText} />
      <div className="expression-tab-scroll">
        {frequent.length > 0 && (
          <TabSection title={t`Frequently Used`}>
            <div className="expression-grid sticker-grid">
              {frequent.map((s) => (
                <StickerCell key={s.id} sticker={s} onPick={pickServer} />
              ))}
            </div>
          </TabSection>
        )}
        <TabSection title={t`Server Stickers`}>
          {serverStickers.length === 0 ? (
            <p className="expression-tab-empty">{searching ? t`No server stickers matching "${query}"` : t`This server doesn't have any stickers yet`}</p>
          ) : (
            <div className="expression-grid sticker-grid">
              {serverStickers.map((s) => (
                <StickerCell key={s.id} sticker={s} onPick={pickServer} />
              ))}
            </div>
          )}
        </TabSection>
        <TabSection title={searching ? t`GIPHY Stickers` : t`Trending Stickers`}>
          {searching && outside && outside.length === 0 ? (
            <p className="expression-tab-empty">{t`No GIPHY stickers found for "${query}"`}</p>
          ) : (
            <div className="expression-grid sticker-grid">
              {(outside ?? []).map((r, i) => {
                const s = giphySticker(r);
                return <StickerCell key={`${s.id}:${i}`} sticker={s} onPick={onPick} />;
              })}
            </div>
          )}
        </TabSection>
        <p className="expression-tab-credit">{t`Powered by GIPHY`}</p>
      </div>
    </div>
  );
}
