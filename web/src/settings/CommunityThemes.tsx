// Themes other people published and the platform approved: search, vote, apply.
import { useEffect, useRef, useState } from "react";
import { Link } from "react-router";
import { Plural, Trans, useLingui } from "@lingui/react/macro";
import { showToast } from "../ui/dialogs/toasts";
import { THEME_COLOR_FIELDS } from "../ui/theme/fields";
import { applyTheme, browseThemesAction, extractThemeColors, fetchVoteStatus, unvoteTheme, useThemeStore, voteTheme, type ThemeRecord } from "../ui/theme/store";
import { isHexColor } from "../ui/theme/values";
import { HeartIcon } from "../ui/icons";

const PAGE = 20;
const SEARCH_DELAY_MS = 300;

function Card({ theme, voted, onVote }: { theme: ThemeRecord; voted: boolean; onVote: () => void }) {
  const { t } = useLingui();
  const active = useThemeStore((s) => s.activeThemeId === theme.theme_id);
  const apply = () => {
    try {
      applyTheme(theme.theme_id, extractThemeColors(theme));
      const name = theme.name ?? "";
      showToast(t`Applied theme "${name}"`, "success");
    } catch {
      showToast(t`Failed to apply theme`, "error");
    }
  };
  return (
    <li className="community-card" data-theme-id={theme.theme_id}>
      <div className="community-card-head">
        <strong>{theme.name || t`Untitled Theme`}</strong>
        {active && <span className="theme-badge theme-badge-active">{t`ACTIVE`}</span>}
      </div>
      <div className="community-card-author">
        {theme.author_username ? <Link to={`/profile/${encodeURIComponent(theme.author_username)}`}>{theme.author_username}</Link> : theme.author_name}
      </div>
      <div className="community-card-swatches">
        {THEME_COLOR_FIELDS.filter((f) => isHexColor(theme[f.key])).map((f) => (
          <span key={f.key} title={`${f.label}: ${theme[f.key] as string}`} style={{ background: theme[f.key] as string }} />
        ))}
      </div>
      <div className="community-card-actions">
        <button type="button" className="button community-vote" aria-pressed={voted} onClick={onVote}>
          <HeartIcon fill={voted ? "currentColor" : "none"} />{" "}
          {voted ? (
            <Plural value={theme.vote_count ?? 0} one="Remove your vote (# vote)" other="Remove your vote (# votes)" />
          ) : (
            <Plural value={theme.vote_count ?? 0} one="Vote for this theme (# vote)" other="Vote for this theme (# votes)" />
          )}
        </button>
        {!active && (
          <button type="button" className="button" onClick={apply}>
            <Trans>Apply</Trans>
          </button>
        )}
      </div>
    </li>
  );
}

export function CommunityThemes() {
  const { t } = useLingui();
  const themes = useThemeStore((s) => s.browseThemes);
  const total = useThemeStore((s) => s.browseTotal);
  const offset = useThemeStore((s) => s.browseOffset);
  const [keyword, setKeyword] = useState("");
  const [loading, setLoading] = useState(true);
  const [voted, setVoted] = useState<Record<string, boolean>>({});
  const asked = useRef(new Set<string>());
  const first = useRef(true);

  const load = async (word: string, from: number) => {
    setLoading(true);
    await browseThemesAction(word, PAGE, from);
    setLoading(false);
  };

  // The first page at once; a search again from the start once typing pauses.
  useEffect(() => {
    if (first.current) {
      first.current = false;
      void load(keyword, 0);
      return;
    }
    const timer = setTimeout(() => void load(keyword, 0), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [keyword]);

  // Cards that do not say whether the user voted: asked once per theme.
  useEffect(() => {
    for (const theme of themes) {
      if (typeof theme.has_voted === "boolean" || asked.current.has(theme.theme_id)) continue;
      asked.current.add(theme.theme_id);
      void fetchVoteStatus(theme.theme_id).then((v) => {
        if (v !== null) setVoted((old) => ({ ...old, [theme.theme_id]: v }));
      });
    }
  }, [themes]);

  const hasVoted = (theme: ThemeRecord) => voted[theme.theme_id] ?? theme.has_voted === true;
  const vote = async (theme: ThemeRecord) => {
    const was = hasVoted(theme);
    const r = was ? await unvoteTheme(theme.theme_id) : await voteTheme(theme.theme_id);
    if (!r.success) {
      showToast(r.error ?? t`Failed to vote`, "error");
      return;
    }
    setVoted((old) => ({ ...old, [theme.theme_id]: !was }));
    await load(keyword, offset);
  };

  const totalPages = Math.max(1, Math.ceil(total / PAGE));
  const currentPage = Math.floor(offset / PAGE) + 1;
  return (
    <section className="themes-section" aria-labelledby="community-heading">
      <h2 id="community-heading">
        <Trans>Community Themes</Trans>
      </h2>
      <p className="themes-hint">
        <Trans>Themes other people built and shared. Apply one to try it.</Trans>
      </p>
      <input
        type="search"
        className="community-search"
        placeholder={t`Search community themes...`}
        aria-label={t`Search community themes...`}
        value={keyword}
        onChange={(e) => setKeyword(e.target.value)}
      />
      {loading ? (
        <div className="themes-empty" role="status">
          <Trans>Loading themes...</Trans>
        </div>
      ) : themes.length === 0 ? (
        <div className="themes-empty">
          <strong>
            <Trans>No themes found</Trans>
          </strong>
          {keyword && (
            <span>
              <Trans>Try a different search term</Trans>
            </span>
          )}
        </div>
      ) : (
        <ul className="community-grid">
          {themes.map((theme) => (
            <Card key={theme.theme_id} theme={theme} voted={hasVoted(theme)} onVote={() => void vote(theme)} />
          ))}
        </ul>
      )}
      {totalPages > 1 && (
        <nav className="community-paging">
          <button type="button" className="button" disabled={currentPage <= 1} onClick={() => void load(keyword, offset - PAGE)}>
            <Trans>Previous</Trans>
          </button>
          <span>
            <Trans>
              Page {currentPage} of {totalPages}
            </Trans>
          </span>
          <button type="button" className="button" disabled={currentPage >= totalPages} onClick={() => void load(keyword, offset + PAGE)}>
            <Trans>Next</Trans>
          </button>
        </nav>
      )}
    </section>
  );
}
