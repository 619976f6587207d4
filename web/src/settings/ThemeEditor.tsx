// The user's own themes: a list with apply, publish, edit and delete, and the form that
// creates or edits one with a live preview.
import { useEffect, useState, type ReactNode } from "react";
import { Trans, useLingui } from "@lingui/react/macro";
import { showToast } from "../ui/dialogs/toasts";
import { DEFAULT_THEME_COLORS, EDITOR_CATEGORIES, THEME_COLOR_FIELDS } from "../ui/theme/fields";
import {
  applyTheme,
  clearTheme,
  createTheme,
  deleteTheme,
  extractThemeColors,
  fetchMyThemes,
  publishTheme,
  unpublishTheme,
  updateTheme,
  useThemeStore,
  type ThemeRecord,
} from "../ui/theme/store";
import { isHexColor } from "../ui/theme/values";
import { categoryMarker, draftProblem, draftRecord, draftValues, isBadValue, withLeadingHash, type DraftValues } from "./themeDraft";
import { ResetIcon } from "../ui/icons";

const ROW_SWATCHES = ["accent_color", "background_color", "surface_color", "primary_color", "text_color", "button_text_color", "color_online", "color_danger"];
const FIELD = new Map(THEME_COLOR_FIELDS.map((f) => [f.key, f]));
const shown = (v: string | undefined, key: string) => (isHexColor(v) ? v : DEFAULT_THEME_COLORS[key]);

function Preview({ values }: { values: DraftValues }) {
  const c = (key: string) => shown(values[key], key);
  return (
    <div className="theme-preview" aria-hidden="true" style={{ background: c("background_color"), borderColor: c("button_bg_color") }}>
      <div className="theme-preview-rail" style={{ background: c("bg_rail_color") }}>
        <span style={{ background: c("accent_color") }} />
      </div>
      <div className="theme-preview-side" style={{ background: c("primary_color") }}>
        <div style={{ background: c("bg_header_color") }} />
        <i style={{ background: c("channel_idle_color") }} />
        <i style={{ background: c("sel_surface_color") }} />
      </div>
      <div className="theme-preview-chat">
        <b style={{ background: c("header_1_color") }} />
        <i style={{ background: c("text_body_color") }} />
        <i style={{ background: c("text_link_color") }} />
        <div className="theme-preview-input" style={{ background: c("bg_input_color"), borderColor: c("input_rim_color") }} />
      </div>
      <div className="theme-preview-members" style={{ background: c("bg_members_color") }}>
        <span style={{ background: c("color_online") }} />
        <span style={{ background: c("color_idle") }} />
        <span style={{ background: c("color_dnd") }} />
      </div>
    </div>
  );
}

function ColorField({ fieldKey, value, onChange }: { fieldKey: string; value: string; onChange: (v: string) => void }) {
  const { t } = useLingui();
  const field = FIELD.get(fieldKey)!;
  const label = field.label;
  const bad = isBadValue(value);
  return (
    <div className={`theme-field${bad ? " theme-field-invalid" : ""}`}>
      <span className="theme-field-label">{label}</span>
      {value !== field.default && (
        <button type="button" className="theme-field-reset" aria-label={t`Reset ${label} to default`} title={t`Reset ${label} to default`} onClick={() => onChange(field.default)}>
          <ResetIcon />
        </button>
      )}
      <input type="color" aria-label={t`Pick color for ${label}`} value={shown(value, fieldKey).toLowerCase()} onChange={(e) => onChange(e.target.value)} />
      <input
        type="text"
        aria-label={t`${label} hex value`}
        aria-invalid={bad}
        maxLength={7}
        placeholder="#000000"
        value={value}
        onChange={(e) => onChange(e.target.value)}
        onBlur={(e) => onChange(withLeadingHash(e.target.value))}
      />
    </div>
  );
}

function ThemeForm({ theme, onDone }: { theme: ThemeRecord | null; onDone: () => void }) {
  const { t } = useLingui();
  const [name, setName] = useState(theme?.name ?? "");
  const [values, setValues] = useState(() => draftValues(theme));
  const [open, setOpen] = useState<string>(EDITOR_CATEGORIES[0].name);
  const [saving, setSaving] = useState(false);
  const set = (key: string) => (v: string) => setValues((old) => ({ ...old, [key]: v }));

  const save = async () => {
    const problem = draftProblem(name, values);
    if (problem) {
      const label = problem.kind === "hex" ? problem.label : "";
      showToast(problem.kind === "name" ? t`Theme name is required` : t`Invalid hex color: ${label}. Use format #RRGGBB`, "error");
      return;
    }
    setSaving(true);
    const record = draftRecord(name, values);
    const r = theme ? await updateTheme(theme.theme_id, record) : await createTheme(record);
    setSaving(false);
    if (r.success) {
      showToast(theme ? t`Theme updated` : t`Theme created`, "success");
      onDone();
    } else showToast(theme ? t`Failed to update theme` : (r.error ?? t`Failed to create theme`), "error");
  };

  return (
    <form
      className="theme-form"
      aria-label={theme ? t`Edit theme` : t`New Theme`}
      onSubmit={(e) => {
        e.preventDefault();
        void save();
      }}
    >
      {!theme && (
        <h3>
          <Trans>New Theme</Trans>
        </h3>
      )}
      <label className="theme-name">
        <span>
          <Trans>Theme Name</Trans>
        </span>
        <input value={name} maxLength={50} placeholder={t`My Custom Theme`} onChange={(e) => setName(e.target.value)} />
      </label>
      <Preview values={values} />
      {EDITOR_CATEGORIES.map((cat) => {
        const expanded = open === cat.name;
        return (
          <div key={cat.name} className="theme-category" style={{ borderLeftColor: categoryMarker(cat, values) }}>
            <button type="button" className="theme-category-head" aria-expanded={expanded} onClick={() => setOpen(expanded ? "" : cat.name)}>
              <span className="theme-category-name">{cat.name}</span>
              <span className="theme-category-text">{cat.description}</span>
              <span className="theme-category-swatches" aria-hidden="true">
                {cat.fields.slice(0, 5).map((k) => (
                  <span key={k} style={{ background: shown(values[k], k) }} />
                ))}
                {cat.fields.length > 5 && <em>+{cat.fields.length - 5}</em>}
              </span>
            </button>
            {expanded && (
              <div className="theme-category-fields">
                {cat.fields.map((k) => (
                  <ColorField key={k} fieldKey={k} value={values[k] ?? ""} onChange={set(k)} />
                ))}
              </div>
            )}
          </div>
        );
      })}
      <div className="theme-form-actions">
        <button type="button" className="button" onClick={onDone}>
          <Trans>Cancel</Trans>
        </button>
        <button type="submit" className="button button-primary" disabled={saving}>
          {theme ? (saving ? t`Updating...` : t`Update Theme`) : saving ? t`Creating...` : t`Save Theme`}
        </button>
      </div>
    </form>
  );
}

function StatusBadge({ theme }: { theme: ThemeRecord }) {
  const { t } = useLingui();
  if (theme.status === "pending") return <span className="theme-badge">{t`PENDING`}</span>;
  if (theme.status === "approved") return <span className="theme-badge theme-badge-good">{t`APPROVED`}</span>;
  if (theme.status === "rejected")
    return (
      <span className="theme-badge theme-badge-bad" title={theme.rejection_reason ?? undefined}>
        {t`REJECTED`}
      </span>
    );
  return theme.is_published ? <span className="theme-badge">{t`PUBLIC`}</span> : null;
}

function ThemeRow(props: { theme: ThemeRecord; editing: boolean; onEdit: () => void; onDeleted: () => void; children?: ReactNode }) {
  const { theme, editing, onEdit, onDeleted, children } = props;
  const { t } = useLingui();
  const active = useThemeStore((s) => s.activeThemeId === theme.theme_id);
  const [confirming, setConfirming] = useState(false);
  const colors = extractThemeColors(theme);

  const togglePublish = async () => {
    const r = theme.is_published ? await unpublishTheme(theme.theme_id) : await publishTheme(theme.theme_id);
    if (r.success) showToast(theme.is_published ? t`Theme unpublished` : t`Theme submitted for review`, "success");
    else showToast(t`Failed to toggle publish status`, "error");
  };
  const remove = async () => {
    setConfirming(false);
    const r = await deleteTheme(theme.theme_id);
    if (r.success) {
      showToast(t`Theme deleted`, "success");
      onDeleted();
    } else showToast(t`Failed to delete theme`, "error");
  };

  return (
    <li className="theme-row" data-theme-id={theme.theme_id}>
      <div className="theme-row-head">
        <span className="theme-row-name">{theme.name || t`Untitled Theme`}</span>
        {active && <span className="theme-badge theme-badge-active">{t`ACTIVE`}</span>}
        <StatusBadge theme={theme} />
        <span className="theme-row-swatches" aria-hidden="true">
          {ROW_SWATCHES.map((k) => (
            <span key={k} style={{ background: shown(colors[k], k) }} />
          ))}
        </span>
        <span className="theme-row-actions">
          <button
            type="button"
            className="button"
            onClick={() => {
              applyTheme(theme.theme_id, colors);
              showToast(t`Theme applied`, "success");
            }}
          >
            <Trans>Apply</Trans>
          </button>
          <button type="button" className="button" onClick={() => void togglePublish()}>
            {theme.is_published ? t`Unpublish` : t`Submit for Review`}
          </button>
          <button type="button" className="button" aria-expanded={editing} onClick={onEdit}>
            <Trans>Edit</Trans>
          </button>
          {confirming ? (
            <>
              <button type="button" className="button" onClick={() => setConfirming(false)}>
                <Trans>Cancel</Trans>
              </button>
              <button type="button" className="button button-danger" onClick={() => void remove()}>
                <Trans>Confirm</Trans>
              </button>
            </>
          ) : (
            <button type="button" className="button" onClick={() => setConfirming(true)}>
              <Trans>Delete</Trans>
            </button>
          )}
        </span>
      </div>
      {children}
    </li>
  );
}

export function ThemeEditor() {
  const { t } = useLingui();
  const themes = useThemeStore((s) => s.myThemes);
  const loading = useThemeStore((s) => s.isLoading);
  const custom = useThemeStore((s) => s.activeThemeId !== null);
  // "new", a theme id, or nothing.
  const [editing, setEditing] = useState<string | null>(null);
  const [loaded, setLoaded] = useState(false);

  useEffect(() => {
    void fetchMyThemes().then(() => setLoaded(true));
  }, []);

  const create = (
    <button type="button" className="button button-primary" onClick={() => setEditing("new")}>
      <Trans>Create Theme</Trans>
    </button>
  );
  return (
    <section className="themes-section" aria-labelledby="editor-heading">
      <div className="themes-section-head">
        <div>
          <h2 id="editor-heading">
            <Trans>Theme Editor</Trans>
          </h2>
          <p className="themes-hint">
            <Trans>Create and manage your custom themes</Trans>
          </p>
        </div>
        {custom && (
          <button
            type="button"
            className="button"
            onClick={() => {
              clearTheme();
              showToast(t`Reset to default theme`, "success");
            }}
          >
            <Trans>Reset to Default</Trans>
          </button>
        )}
        {themes.length > 0 && editing !== "new" && create}
      </div>
      {editing === "new" && <ThemeForm theme={null} onDone={() => setEditing(null)} />}
      {loaded && !loading && themes.length === 0 && editing !== "new" && (
        <div className="themes-empty">
          <strong>
            <Trans>No themes yet</Trans>
          </strong>
          <span>
            <Trans>Create your first custom theme to get started</Trans>
          </span>
          {create}
        </div>
      )}
      <ul className="theme-list">
        {themes.map((theme) => (
          <ThemeRow
            key={theme.theme_id}
            theme={theme}
            editing={editing === theme.theme_id}
            onEdit={() => setEditing(editing === theme.theme_id ? null : theme.theme_id)}
            onDeleted={() => setEditing((e) => (e === theme.theme_id ? null : e))}
          >
            {editing === theme.theme_id && <ThemeForm theme={theme} onDone={() => setEditing(null)} />}
          </ThemeRow>
        ))}
      </ul>
    </section>
  );
}
