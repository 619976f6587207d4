// The surfaces only: choosing a palette or light mode replaces any custom theme.
import { Trans, useLingui } from "@lingui/react/macro";
import { LIGHT_SWATCH, PALETTES } from "../ui/theme/palettes";
import { clearTheme, setMode, setPalette, useThemeStore } from "../ui/theme/store";

function Swatch({ colors }: { colors: readonly string[] }) {
  return (
    <span className="palette-swatch" aria-hidden="true">
      {colors.map((c, i) => (
        <span key={i} style={{ background: c }} />
      ))}
    </span>
  );
}

export function PalettePicker() {
  const { t } = useLingui();
  const mode = useThemeStore((s) => s.mode);
  const palette = useThemeStore((s) => s.palette);
  const custom = useThemeStore((s) => s.activeThemeId !== null);
  return (
    <section className="themes-section" aria-labelledby="palette-heading">
      <h2 id="palette-heading">
        <Trans>Palette</Trans>
      </h2>
      <p className="themes-hint">
        <Trans>Changes the surfaces only — your accent, text and status colours stay put.</Trans>
      </p>
      <div className="palette-grid">
        {PALETTES.map((p) => (
          <button
            key={p.id}
            type="button"
            className="palette-option"
            aria-pressed={!custom && mode === "dark" && palette === p.id}
            onClick={() => {
              clearTheme();
              setPalette(p.id);
            }}
          >
            <Swatch colors={p.swatch} />
            {p.label}
          </button>
        ))}
        <button
          type="button"
          className="palette-option"
          aria-pressed={!custom && mode === "light"}
          onClick={() => {
            clearTheme();
            setMode("light");
          }}
        >
          <Swatch colors={LIGHT_SWATCH} />
          {t`Light`}
        </button>
      </div>
    </section>
  );
}
