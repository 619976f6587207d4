// The panel's theme menu: light mode or one of the dark palettes, over the theme store.
import { useLingui } from "@lingui/react/macro";
import { clearTheme, setMode, setPalette, useThemeStore } from "../../ui/theme/store";
import { PALETTES } from "../../ui/theme/palettes";
import { MoonIcon, SunIcon } from "../../ui/icons";

export function ThemeIcon() {
  const mode = useThemeStore((s) => s.mode);
  return mode === "light" ? <SunIcon /> : <MoonIcon />;
}

export function ThemeMenu({ close }: { close: () => void }) {
  const { t } = useLingui();
  const mode = useThemeStore((s) => s.mode);
  const palette = useThemeStore((s) => s.palette);
  const custom = useThemeStore((s) => s.activeThemeId);
  const choose = (fn: () => void) => {
    // A palette replaces a custom theme.
    clearTheme();
    fn();
    close();
  };
  return (
    <div className="theme-menu" role="menu" aria-label={t`Theme`}>
      {custom && <p className="theme-menu-note">{t`A custom theme is active — picking one below replaces it.`}</p>}
      <button type="button" role="menuitemradio" aria-checked={!custom && mode === "light"} className="theme-menu-item" onClick={() => choose(() => setMode("light"))}>
        {t`Light`}
      </button>
      {PALETTES.map((p) => (
        <button
          key={p.id}
          type="button"
          role="menuitemradio"
          aria-checked={!custom && mode === "dark" && palette === p.id}
          className="theme-menu-item"
          onClick={() => choose(() => setPalette(p.id))}
        >
          <span className="theme-menu-swatch" aria-hidden="true">
            {p.swatch.map((c, i) => (
              <span key={i} style={{ background: c }} />
            ))}
          </span>
          {p.label}
        </button>
      ))}
    </div>
  );
}
