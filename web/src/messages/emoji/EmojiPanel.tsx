// The emoji tab: recents, personal and server emoji, and the standard emoji drawn from the
// sprite atlases. Only the rows in view (and four either side) are mounted.
import { memo, useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useLingui } from "@lingui/react/macro";
import { useStore } from "zustand";
import { VList, type VListHandle } from "virtua";
import { navigateTo, useServerStore } from "../../servers";
import { ActivityIcon, ChevronDownIcon, FlagIcon, FoodIcon, NatureIcon, ObjectsIcon, PlacesIcon, RecentIcon, SmileyIcon, StarIcon, SymbolsIcon, type Icon } from "../../ui/icons";
import { emojiStore, fetchMissing } from "./emojiStore";
import { emojiCell, emojiDataNow, loadEmojiData, type CategoryId, type EmojiData, type StandardEmoji } from "./emojiData";
import { commitPick, itemKey, searchItems, type PanelItem } from "./emojiPicks";
import { loadPersonalEmoji, usePersonalEmoji } from "./personalEmoji";
import { readCollapsed, readTone, writeCollapsed, writeTone } from "./pickerPrefs";
import { readRecents } from "./recents";
import { buildRows, buildSections, moveSelection, PAD_PX, ROW_PX, rowHeight, searchRows, type Row, type Section } from "./panelSections";
import type { EmojiPick } from "./types";
import "./emojiPanel.css";

export type EmojiPanelProps = {
  /** The server of the conversation; null in direct conversations. */
  serverId: string | null;
  /** Give custom emoji as tokens even in their own server (reactions). */
  tokens?: boolean;
  onPick: (pick: EmojiPick) => void;
};

const CATEGORY_ICON: Record<CategoryId, Icon> = {
  people: SmileyIcon,
  nature: NatureIcon,
  foods: FoodIcon,
  activity: ActivityIcon,
  places: PlacesIcon,
  objects: ObjectsIcon,
  symbols: SymbolsIcon,
  flags: FlagIcon,
};
const CLAP = "1f44f";
const OVERSCAN_PX = ROW_PX * 4;

/** A section's icon in the rail: a server's initial, else the section's icon. */
function RailIcon({ section: s }: { section: Section }) {
  if (s.kind === "server") return <>{(s.serverName ?? "?").slice(0, 1).toUpperCase()}</>;
  const Glyph = s.kind === "recent" ? RecentIcon : s.kind === "personal" ? StarIcon : CATEGORY_ICON[s.category!];
  return <Glyph />;
}

/** One emoji cell drawn from an atlas. */
export function EmojiSprite({ emoji, tone }: { emoji: StandardEmoji; tone: number }) {
  const { tones, cell } = emojiCell(emoji, tone);
  const columns = tones ? 40 : 44;
  const x = (cell % columns) * 32;
  const y = Math.floor(cell / columns) * 32;
  return <span className={`emoji-sprite${tones ? " emoji-sprite--tones" : ""}`} style={{ backgroundPosition: `-${x}px -${y}px` }} aria-hidden />;
}

function ItemFace({ item, tone }: { item: PanelItem; tone: number }) {
  if (item.kind === "standard") return <EmojiSprite emoji={item.emoji} tone={tone} />;
  return <img className="emoji-panel__custom" src={item.emoji.url} alt="" loading="lazy" draggable={false} />;
}

type RowActions = { pick: (item: PanelItem) => void; hover: (item: PanelItem | null) => void };

const ItemRow = memo(function ItemRow({ row, tone, selected, actions }: { row: Extract<Row, { kind: "items" }>; tone: number; selected: number; actions: RowActions }) {
  return (
    <div className="emoji-panel__row" style={{ height: ROW_PX }} role="row">
      {row.items.map((item, i) => {
        const name = item.kind === "standard" ? item.emoji.id : item.emoji.name;
        return (
          <button
            key={itemKey(item)}
            type="button"
            role="gridcell"
            className={`emoji-panel__item${i === selected ? " emoji-panel__item--selected" : ""}`}
            aria-label={`:${name}:`}
            data-emoji-key={item.kind === "standard" ? item.emoji.key : item.emoji.id}
            onMouseEnter={() => actions.hover(item)}
            onMouseLeave={() => actions.hover(null)}
            onClick={() => actions.pick(item)}
          >
            <ItemFace item={item} tone={tone} />
          </button>
        );
      })}
    </div>
  );
});

export function EmojiPanel({ serverId, tokens = false, onPick }: EmojiPanelProps) {
  const { t } = useLingui();
  const [data, setData] = useState<EmojiData | null>(emojiDataNow());
  const [query, setQuery] = useState("");
  const [tone, setToneState] = useState(readTone);
  const [toneOpen, setToneOpen] = useState(false);
  const [collapsed, setCollapsed] = useState(() => new Set(readCollapsed()));
  const [expanded, setExpanded] = useState<Set<string>>(() => new Set());
  const [hovered, setHovered] = useState<PanelItem | null>(null);
  const [selected, setSelected] = useState(-1);
  const [arrowUsed, setArrowUsed] = useState(false);
  const [activeSection, setActiveSection] = useState<string | null>(null);
  const list = useRef<VListHandle>(null);
  const frame = useRef(0);

  const servers = useServerStore((s) => s.servers);
  const byServer = useStore(emojiStore, (s) => s.byServer);
  const personal = usePersonalEmoji().list;

  useEffect(() => {
    if (!data) void loadEmojiData().then(setData, () => {});
    void loadPersonalEmoji();
  }, [data]);
  useEffect(() => {
    fetchMissing(servers.map((s) => s.id));
  }, [servers]);
  useEffect(() => () => cancelAnimationFrame(frame.current), []);

  const serverLists = useMemo(() => {
    const ordered = [...servers].sort((a, b) => (a.id === serverId ? -1 : b.id === serverId ? 1 : 0));
    return ordered.map((s) => ({ id: s.id, name: s.name ?? "", emojis: byServer[s.id] ?? [] }));
  }, [servers, byServer, serverId]);
  const serverNames = useMemo(() => new Map(serverLists.map((s) => [s.id, s.name])), [serverLists]);

  const sections = useMemo(() => buildSections({ data, recents: readRecents(), personal, servers: serverLists, now: Date.now() }), [data, personal, serverLists]);
  const searching = query.trim().length > 0;
  const results = useMemo(
    () => (searching ? searchItems(query, data, personal, serverLists.flatMap((s) => s.emojis)) : []),
    [searching, query, data, personal, serverLists],
  );
  const { rows, nav } = useMemo(() => (searching ? searchRows(results) : buildRows(sections, collapsed, expanded)), [searching, results, sections, collapsed, expanded]);

  useEffect(() => {
    setSelected(-1);
    setArrowUsed(false);
  }, [query]);

  const pick = useCallback(
    (item: PanelItem) => {
      const text = commitPick(item, { tone, currentServerId: serverId, tokens });
      onPick({ emoji: text });
    },
    [tone, serverId, tokens, onPick],
  );

  // Rows get one stable handler object, so a scroll re-renders only the rows it mounts.
  const latest = useRef({ pick, setHovered });
  latest.current = { pick, setHovered };
  const actions = useMemo<RowActions>(() => ({ pick: (i) => latest.current.pick(i), hover: (i) => latest.current.setHovered(i) }), []);

  const sectionTitle = (s: Section): string => {
    switch (s.kind) {
      case "recent":
        return t`Frequently used`;
      case "personal":
        return t`Your emoji`;
      case "server":
        return s.serverName ?? "";
      default:
        return categoryTitle(s.category!);
    }
  };
  const categoryTitle = (c: CategoryId): string =>
    ({
      people: t`Smileys & People`,
      nature: t`Animals & Nature`,
      foods: t`Food & Drink`,
      activity: t`Activities`,
      places: t`Travel & Places`,
      objects: t`Objects`,
      symbols: t`Symbols`,
      flags: t`Flags`,
    })[c];

  const toggleSection = (key: string) => {
    setCollapsed((now) => {
      const next = new Set(now);
      if (!next.delete(key)) next.add(key);
      writeCollapsed([...next]);
      return next;
    });
  };

  // The rail follows the section at the top of the view, sampled once per frame.
  const onScroll = () => {
    if (frame.current) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = 0;
      const h = list.current;
      if (!h) return;
      const row = rows[h.findItemIndex(h.scrollOffset)];
      setActiveSection(row?.section?.key ?? null);
    });
  };
  const jump = (key: string) => {
    const index = rows.findIndex((r) => r.kind === "header" && r.section.key === key);
    if (index >= 0) list.current?.scrollToIndex(index, { align: "start" });
    setActiveSection(key);
  };

  const scrollToItem = (index: number) => {
    const at = rows.findIndex((r) => r.kind === "items" && index >= r.first && index < r.first + r.items.length);
    if (at >= 0) list.current?.scrollToIndex(at, { align: "nearest" });
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "ArrowUp" || e.key === "ArrowDown" || e.key === "ArrowLeft" || e.key === "ArrowRight") {
      const sideways = e.key === "ArrowLeft" || e.key === "ArrowRight";
      if (sideways && searching && !arrowUsed) return;
      e.preventDefault();
      setArrowUsed(true);
      const next = moveSelection(rows, selected, e.key, nav.length);
      setSelected(next);
      if (next >= 0) scrollToItem(next);
      return;
    }
    if (e.key === "Enter") {
      const item = nav[selected] ?? (searching ? nav[0] : undefined);
      if (item) {
        e.preventDefault();
        pick(item);
      }
    }
  };

  const setTone = (n: number) => {
    setToneState(n);
    writeTone(n);
    setToneOpen(false);
  };

  const preview = hovered ?? nav[selected] ?? nav[0] ?? null;
  const previewServer = preview?.kind === "custom" ? (serverNames.get(preview.emoji.serverId ?? "") ?? "") : "";
  const clap = data?.byId.get("clap") ?? null;
  const placeholder = hovered ? `:${hovered.kind === "standard" ? hovered.emoji.id : hovered.emoji.name}:` : t`Find the perfect emoji`;

  const renderRow = (row: Row, index: number) => {
    const style = { height: rowHeight(row) };
    if (row.kind === "header") {
      return (
        <div key={`h:${row.section.key}`} className="emoji-panel__header" style={style}>
          <button type="button" className="emoji-panel__header-button" aria-expanded={!row.collapsed} onClick={() => toggleSection(row.section.key)}>
            <span className={`emoji-panel__chevron${row.collapsed ? " emoji-panel__chevron--closed" : ""}`} aria-hidden>
              <ChevronDownIcon />
            </span>
            {sectionTitle(row.section)}
          </button>
        </div>
      );
    }
    if (row.kind === "more") {
      const n = row.hidden;
      return (
        <div key={`m:${row.section.key}`} className="emoji-panel__more-row" style={style}>
          <button type="button" className="emoji-panel__more" onClick={() => setExpanded((now) => new Set(now).add(row.section.key))}>
            {t`Show ${n} more`}
          </button>
        </div>
      );
    }
    if (row.kind === "note") {
      const q = query.trim();
      return (
        <div key={`n:${index}`} className="emoji-panel__note" style={style}>
          {row.note === "addOwn" ? (
            <button type="button" className="emoji-panel__link" onClick={() => navigateTo("/settings/emoji")}>
              {t`Add an emoji of your own.`}
            </button>
          ) : row.note === "noMatch" ? (
            t`No emoji match “${q}”`
          ) : (
            t`No emoji`
          )}
        </div>
      );
    }
    const inRow = selected - row.first;
    return <ItemRow key={`r:${row.section?.key ?? "search"}:${row.first}`} row={row} tone={tone} selected={inRow >= 0 && inRow < row.items.length ? inRow : -1} actions={actions} />;
  };

  return (
    <div className="emoji-panel" onKeyDown={onKeyDown}>
      <div className="emoji-panel__top">
        <input className="emoji-panel__search" type="search" autoFocus value={query} placeholder={placeholder} aria-label={t`Find the perfect emoji`} onChange={(e) => setQuery(e.target.value)} />
        <div className="emoji-panel__tone-wrap">
          <button type="button" className="emoji-panel__tone" aria-label={t`Skin tone`} aria-expanded={toneOpen} onClick={() => setToneOpen((o) => !o)}>
            {clap ? <EmojiSprite emoji={clap} tone={tone} /> : CLAP}
          </button>
          {toneOpen && (
            <div className="emoji-panel__tones" role="menu">
              {[0, 1, 2, 3, 4, 5].map((n) => (
                <button key={n} type="button" role="menuitemradio" aria-checked={tone === n} className="emoji-panel__tone-choice" onClick={() => setTone(n)}>
                  {clap && <EmojiSprite emoji={clap} tone={n} />}
                  <span>{n === 0 ? t`Default` : t`Tone ${n}`}</span>
                </button>
              ))}
            </div>
          )}
        </div>
      </div>
      <div className="emoji-panel__body">
        {!searching && (
          <nav className="emoji-panel__rail" aria-label={t`Sections`}>
            {sections.map((s) => (
              <button key={s.key} type="button" className={`emoji-panel__rail-item${(activeSection ?? sections[0]?.key) === s.key ? " emoji-panel__rail-item--active" : ""}`} aria-label={sectionTitle(s)} data-tip={sectionTitle(s)} onClick={() => jump(s.key)}>
                <RailIcon section={s} />
              </button>
            ))}
          </nav>
        )}
        <VList ref={list} className="emoji-panel__list" data={rows} itemSize={ROW_PX} bufferSize={OVERSCAN_PX} onScroll={onScroll} style={{ paddingTop: PAD_PX, paddingBottom: PAD_PX }}>
          {(row: Row, index: number) => renderRow(row, index)}
        </VList>
      </div>
      <div className="emoji-panel__footer">
        {preview && (
          <>
            <ItemFace item={preview} tone={tone} />
            <span className="emoji-panel__footer-name">
              {preview.kind === "standard" ? (
                <>
                  {`:${preview.emoji.id}:`}
                  {preview.emoji.aliases.slice(0, 2).map((a) => (
                    <span key={a} className="emoji-panel__alias">{` :${a}:`}</span>
                  ))}
                </>
              ) : (
                <>
                  {`:${preview.emoji.name}:`}
                  <span className="emoji-panel__alias">
                    {" "}
                    {preview.personal ? t`Your emoji` : t`from ${previewServer}`}
                  </span>
                </>
              )}
            </span>
          </>
        )}
      </div>
    </div>
  );
}
