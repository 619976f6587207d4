// The search panel of a direct conversation, a channel or a server: a box with filter
// suggestions, the found messages with their words marked, sorting and pages.
import { Fragment, useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { useLingui } from "@lingui/react/macro";
import { showToast } from "../../ui/dialogs";
import { toPlainText } from "../markup";
import type { Attachment } from "../store/types";
import { formatMessageTime } from "../list/timeLabels";
import { openSearchResult } from "./openResult";
import { isSearchable, markPieces, pageNumbers, parseSearchQuery, searchTerms, SORT_VALUES, type SearchSort } from "./queryParser";
import { fetchSearchPage, SEARCH_PAGE_SIZE, type SearchResult, type SearchScope } from "./searchApi";
import { applySuggestion, suggestionsFor, type Suggestion, type SuggestionId } from "./suggestions";
import "./messageSearch.css";

export const SEARCH_DEBOUNCE_MS = 300;

export type MessageSearchPanelProps = {
  scope: SearchScope;
  /** Hands a found message to the conversation view; by default its address is opened. */
  onOpenResult?: (message: SearchResult) => void;
  onClose?: () => void;
  initialQuery?: string;
};

type Outcome =
  | { state: "idle" }
  | { state: "loading"; prev: { results: SearchResult[]; total: number } | null }
  | { state: "done"; results: SearchResult[]; total: number }
  | { state: "error" };

type Request = { query: string; sort: SearchSort; page: number };

/** Text with the found words as <mark> elements; nothing is read as markup. */
export function MarkedText({ text, terms }: { text: string; terms: string[] }) {
  return (
    <>
      {markPieces(text, terms).map((p, i) =>
        p.hit ? (
          <mark key={i} className="search-hit">
            {p.text}
          </mark>
        ) : (
          <Fragment key={i}>{p.text}</Fragment>
        ),
      )}
    </>
  );
}

function authorName(m: SearchResult): string {
  return m.author?.displayName || m.author?.name || m.senderName || m.author?.username || m.senderUsername || "";
}

export function MessageSearchPanel({ scope, onOpenResult, onClose, initialQuery = "" }: MessageSearchPanelProps) {
  const { t, i18n } = useLingui();
  const [query, setQuery] = useState(initialQuery);
  const [caret, setCaret] = useState(initialQuery.length);
  const [sort, setSort] = useState<SearchSort>("newest");
  const [page, setPage] = useState(1);
  const [outcome, setOutcome] = useState<Outcome>({ state: "idle" });
  const [focused, setFocused] = useState(false);
  const [dismissed, setDismissed] = useState(false);
  const [active, setActive] = useState(-1);
  const inputRef = useRef<HTMLInputElement>(null);
  const seq = useRef(0);
  const last = useRef<Request | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const scopeKey = scope.kind === "dm" ? `dm:${scope.userId}` : scope.kind === "channel" ? `c:${scope.channelId}` : `s:${scope.serverId}`;
  const scopeRef = useRef(scope);
  scopeRef.current = scope;

  const parsed = useMemo(() => parseSearchQuery(query), [query]);
  const effectiveSort = parsed.params.sort ?? sort;
  const terms = useMemo(() => searchTerms(parsed.text), [parsed.text]);

  const run = useCallback((req: Request) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    const p = parseSearchQuery(req.query);
    const id = ++seq.current;
    if (!isSearchable(p)) {
      last.current = null;
      setOutcome({ state: "idle" });
      return;
    }
    last.current = req;
    setOutcome((o) => ({ state: "loading", prev: o.state === "done" ? { results: o.results, total: o.total } : o.state === "loading" ? o.prev : null }));
    fetchSearchPage(scopeRef.current, p.params, p.params.sort ?? req.sort, (req.page - 1) * SEARCH_PAGE_SIZE).then(
      (answer) => {
        // A later request has taken this one's place.
        if (id !== seq.current) return;
        setOutcome({ state: "done", results: answer.results, total: answer.total });
      },
      () => {
        if (id === seq.current) setOutcome({ state: "error" });
      },
    );
  }, []);

  // Typing waits for a pause; a new scope starts again.
  const sortRef = useRef(sort);
  sortRef.current = sort;
  useEffect(() => {
    setPage(1);
    if (timer.current) clearTimeout(timer.current);
    // An answer still on its way is for the text as it was.
    seq.current += 1;
    if (!isSearchable(parseSearchQuery(query))) {
      last.current = null;
      setOutcome({ state: "idle" });
      return;
    }
    timer.current = setTimeout(() => run({ query, sort: sortRef.current, page: 1 }), SEARCH_DEBOUNCE_MS);
    return () => {
      if (timer.current) clearTimeout(timer.current);
    };
  }, [query, scopeKey, run]);

  useEffect(() => () => void (seq.current += 1), []);

  // Opening the panel is asking to search: the caret goes into its box.
  useEffect(() => {
    const el = inputRef.current;
    if (!el) return;
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
  }, []);

  const suggestionState = useMemo(() => suggestionsFor(query, caret), [query, caret]);
  const showSuggestions = focused && !dismissed && suggestionState.items.length > 0;

  const describe = (id: SuggestionId): string | null => {
    switch (id) {
      case "from":
        return t`Messages from a user`;
      case "mentions":
        return t`Messages mentioning a user`;
      case "has":
        return t`Link, image, file, video`;
      case "before":
        return t`Before a date`;
      case "after":
        return t`After a date`;
      case "on":
        return t`On a specific date`;
      case "in":
        return t`In a channel`;
      case "pinned":
        return t`Pinned messages`;
      case "ymd":
        return t`e.g. 2026-01-15`;
      default:
        return null;
    }
  };

  // A caret set by a pick reaches the box a frame later; a selection reported before then is of the old text.
  const pendingCaret = useRef<number | null>(null);
  const pick = (s: Suggestion) => {
    const next = applySuggestion(query, suggestionState, s);
    setQuery(next.value);
    setCaret(next.caret);
    setActive(-1);
    pendingCaret.current = next.caret;
    requestAnimationFrame(() => {
      pendingCaret.current = null;
      const el = inputRef.current;
      if (!el) return;
      el.focus();
      el.setSelectionRange(next.caret, next.caret);
    });
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    const items = suggestionState.items;
    if (showSuggestions && (e.key === "ArrowDown" || e.key === "ArrowUp")) {
      e.preventDefault();
      const step = e.key === "ArrowDown" ? 1 : -1;
      setActive((a) => (a < 0 ? (step > 0 ? 0 : items.length - 1) : (a + step + items.length) % items.length));
      return;
    }
    if (showSuggestions && e.key === "Tab") {
      e.preventDefault();
      pick(items[active >= 0 ? active : 0]);
      return;
    }
    if (e.key === "Enter") {
      e.preventDefault();
      if (showSuggestions && active >= 0) return pick(items[active]);
      setDismissed(true);
      setPage(1);
      run({ query, sort, page: 1 });
      return;
    }
    if (e.key === "Escape") {
      e.preventDefault();
      if (showSuggestions) {
        setDismissed(true);
        setActive(-1);
      } else onClose?.();
    }
  };

  const open = (m: SearchResult) => {
    if (onOpenResult) return onOpenResult(m);
    if (!openSearchResult(scope, m)) showToast(t`Could not determine channel`, "error");
  };

  const changeSort = (s: SearchSort) => {
    setSort(s);
    setPage(1);
    if (last.current) run({ query, sort: s, page: 1 });
  };
  const changePage = (n: number) => {
    setPage(n);
    run({ query, sort, page: n });
  };

  const title =
    scope.kind === "dm" ? t`Searching this conversation` : scope.kind === "channel" ? t`Searching #${scope.channelName}` : t`Searching this server`;

  // The day in the page's language; the time of day follows the 12/24-hour setting like the list's.
  const dayFormat = useMemo(() => new Intl.DateTimeFormat(i18n.locale || undefined, { month: "short", day: "numeric" }), [i18n.locale]);
  const when = (m: SearchResult) => {
    const d = new Date(m.createdAt ?? "");
    return Number.isFinite(d.getTime()) ? `${dayFormat.format(d)}, ${formatMessageTime(d)}` : "";
  };

  const shown = outcome.state === "done" ? outcome : outcome.state === "loading" ? outcome.prev : null;
  const pages = shown ? Math.ceil(shown.total / SEARCH_PAGE_SIZE) : 0;
  const sortLabel = (s: SearchSort) => (s === "newest" ? t`Newest` : s === "oldest" ? t`Oldest` : t`Relevant`);

  let body: ReactNode = null;
  if (outcome.state === "error") {
    body = (
      <div className="search-state search-error" role="alert">
        <div className="search-state-title">{t`Search isn't working right now.`}</div>
        <button type="button" className="search-retry" onClick={() => last.current && run(last.current)}>
          {t`Try again`}
        </button>
      </div>
    );
  } else if (shown && shown.total === 0 && outcome.state === "done") {
    body = (
      <div className="search-state search-empty">
        <div className="search-state-title">{t`No results found`}</div>
        <div className="search-state-text">{t`Try different keywords or adjust your filters.`}</div>
      </div>
    );
  } else if (shown) {
    body = (
      <>
        <div className="search-summary">
          <span className="search-count">{shown.total === 1 ? t`1 result` : t`${shown.total} results`}</span>
          <div className="search-sort" role="group">
            {SORT_VALUES.map((s) => (
              <button key={s} type="button" className="search-sort-button" aria-pressed={effectiveSort === s} onClick={() => changeSort(s)}>
                {sortLabel(s)}
              </button>
            ))}
          </div>
        </div>
        <ol className="search-results" aria-busy={outcome.state === "loading"}>
          {shown.results.map((m) => (
            <li key={m.id}>
              <button type="button" className="search-result" data-message-id={m.id} onClick={() => open(m)}>
                <div className="search-result-head">
                  <span className="search-result-author">{authorName(m)}</span>
                  {scope.kind === "server" && m.channelName && <span className="search-result-channel">#{m.channelName}</span>}
                  <time className="search-result-time" dateTime={m.createdAt ?? undefined}>
                    {when(m)}
                  </time>
                </div>
                {m.content ? (
                  <div className="search-result-text">
                    <MarkedText text={toPlainText(m.content, { mentions: m.mentions })} terms={terms} />
                  </div>
                ) : null}
                {m.attachments && m.attachments.length > 0 && <ResultAttachments items={m.attachments} />}
              </button>
            </li>
          ))}
        </ol>
        {pages > 1 && (
          <nav className="search-pager" aria-label={t`Pages`}>
            {pageNumbers(page, pages).map((n, i) =>
              n === "gap" ? (
                <span key={`gap${i}`} className="search-pager-gap">
                  …
                </span>
              ) : (
                <button key={n} type="button" className="search-pager-page" aria-current={n === page ? "page" : undefined} onClick={() => changePage(n)}>
                  {n}
                </button>
              ),
            )}
          </nav>
        )}
      </>
    );
  } else if (outcome.state === "loading") {
    body = <div className="search-state search-loading" role="status" aria-busy="true" />;
  }

  return (
    <section className="message-search-panel" data-scope={scope.kind} data-state={outcome.state}>
      <div className="search-title">{title}</div>
      <div className="search-box">
        <input
          ref={inputRef}
          className="search-input"
          type="text"
          role="combobox"
          aria-expanded={showSuggestions}
          aria-autocomplete="list"
          aria-label={title}
          value={query}
          spellCheck={false}
          onChange={(e) => {
            setQuery(e.target.value);
            setCaret(e.target.selectionStart ?? e.target.value.length);
            setDismissed(false);
            setActive(-1);
          }}
          onSelect={(e) => {
            if (pendingCaret.current === null) setCaret(e.currentTarget.selectionStart ?? query.length);
          }}
          onFocus={() => setFocused(true)}
          onBlur={() => setFocused(false)}
          onKeyDown={onKeyDown}
        />
        {showSuggestions && (
          <div className="search-suggestions">
            <ul role="listbox">
              {suggestionState.items.map((s, i) => (
                <li
                  key={s.id}
                  role="option"
                  aria-selected={i === active}
                  className="search-suggestion"
                  data-kind={s.kind}
                  // Before the box's blur, so the list is still there.
                  onMouseDown={(e) => {
                    e.preventDefault();
                    pick(s);
                  }}
                >
                  <span className="search-suggestion-label">{s.label}</span>
                  {describe(s.id) && <span className="search-suggestion-text">{describe(s.id)}</span>}
                </li>
              ))}
            </ul>
            {suggestionState.empty && <div className="search-hint">{t`Type a keyword to search, or pick a filter. Tab completes, Esc closes.`}</div>}
          </div>
        )}
      </div>
      {parsed.chips.length > 0 && (
        <ul className="search-chips">
          {parsed.chips.map((c, i) => (
            <li key={i} className="search-chip" data-exclude={c.exclude ? "true" : undefined}>
              {c.exclude ? "-" : ""}
              {c.key}:{c.value}
            </li>
          ))}
        </ul>
      )}
      <div className="search-body">{body}</div>
    </section>
  );
}

function ResultAttachments({ items }: { items: Attachment[] }) {
  return (
    <ul className="search-result-files">
      {items.map((a, i) => (
        <li key={`${a.url ?? ""}${i}`} className="search-result-file" data-type={a.fileType || (a.contentType ?? "").split("/")[0] || "file"}>
          {a.filename}
        </li>
      ))}
    </ul>
  );
}
