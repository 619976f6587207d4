// The account form's groups that keep to themselves: birthday, year of birth, links, colours,
// avatar decoration and the worn server tag.
import { useEffect, useMemo, useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { apiErrorMessage } from "../../core/api/apiError";
import { authState, useAuthState } from "../../core/session/authState";
import { updateUserProfile } from "../../core/session/authActions";
import { isUnderageRefusal, signOutUnderage } from "../../core/session/revocation";
import { Modal, showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { birthYearInput, checkBirthYear, UnderageYearText } from "../../auth";
import { pictureUrl, safeProfileColor } from "../../social";
import { kitClass, SettingsField, SettingsRow, SettingsSelect, SettingsSwitch } from "../../ui/settingsKit";
import { birthdayParts, birthYearChoices, buildBirthday, daysInMonth, FALLBACK_COLOR, LIMITS, LINK_PLATFORMS, type SocialLink } from "./accountForm";
import { fetchTagOffers, removeTag, saveBirthYear, setDecoration, wearTag, type TagOffer } from "./accountApi";
import { useDecorationCatalogue } from "./decorationCatalogue";
import { CloseIcon } from "../../ui/icons";

export function BirthdayField({ value, isPublic, onChange, onPublic }: { value: string; isPublic: boolean; onChange: (v: string) => void; onPublic: (v: boolean) => void }) {
  const { t, i18n } = useLingui();
  const parts = birthdayParts(value);
  const months = useMemo(() => {
    const f = new Intl.DateTimeFormat(i18n.locale, { month: "long", timeZone: "UTC" });
    return Array.from({ length: 12 }, (_, i) => f.format(new Date(Date.UTC(2000, i, 1))));
  }, [i18n.locale]);
  const days = daysInMonth(parts.month, parts.year);
  const num = (s: string) => (s === "" ? null : Number(s));
  return (
    <SettingsField label={t`Birthday`}>
      {() => (
        <div className="account-birthday">
          <div className="account-birthday-selects">
            <SettingsSelect aria-label={t`Month`} value={parts.month ?? ""} onChange={(e) => onChange(buildBirthday(value, { month: num(e.target.value) }))}>
              <option value="">{t`Month`}</option>
              {months.map((m, i) => (
                <option key={m} value={i + 1}>
                  {m}
                </option>
              ))}
            </SettingsSelect>
            <SettingsSelect aria-label={t`Day`} value={parts.day ?? ""} onChange={(e) => onChange(buildBirthday(value, { day: num(e.target.value) }))}>
              <option value="">{t`Day`}</option>
              {Array.from({ length: days }, (_, i) => (
                <option key={i} value={i + 1}>
                  {i + 1}
                </option>
              ))}
            </SettingsSelect>
            <SettingsSelect aria-label={t`Year (optional)`} value={parts.year ?? ""} onChange={(e) => onChange(buildBirthday(value, { year: num(e.target.value) }))}>
              <option value="">{t`Year (optional)`}</option>
              {birthYearChoices().map((y) => (
                <option key={y} value={y}>
                  {y}
                </option>
              ))}
            </SettingsSelect>
            {value && (
              <button type="button" className={kitClass.button} onClick={() => onChange("")}>
                {t`Clear`}
              </button>
            )}
          </div>
          {value && (
            <SettingsRow
              title={t`Show on my profile`}
              hint={isPublic ? t`Anyone who opens your profile can see it.` : t`Only you can see it.`}
              controls={<SettingsSwitch label={t`Show birthday on my profile`} checked={isPublic} onChange={onPublic} />}
            />
          )}
        </div>
      )}
    </SettingsField>
  );
}

export function YearOfBirthField({ saved, onSaved }: { saved: number | null; onSaved: (year: number) => void }) {
  const { t } = useLingui();
  const [text, setText] = useState(saved === null ? "" : String(saved));
  const [error, setError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState<number | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => setText(saved === null ? "" : String(saved)), [saved]);

  const send = async (year: number) => {
    setBusy(true);
    try {
      await saveBirthYear(year);
      authState.setState({ needsBirthYear: false });
      setConfirming(null);
      onSaved(year);
      showSuccessToast(t`Year of birth saved`);
    } catch (e) {
      if (isUnderageRefusal(e)) {
        signOutUnderage();
        return;
      }
      setConfirming(null);
      showErrorToast(apiErrorMessage(e, t`Couldn't save your birth year. Please try again.`));
    } finally {
      setBusy(false);
    }
  };

  const save = () => {
    const check = checkBirthYear(text);
    if (!check.ok) {
      setError(t`Please enter the year you were born.`);
      return;
    }
    setError(null);
    if (check.underage) setConfirming(check.year);
    else void send(check.year);
  };

  const year = confirming;
  return (
    <SettingsField label={t`Year of birth`} hint={t`Private — confirms you're 13 or over. It isn't shown on your profile.`}>
      {(id) => (
        <>
          <div className="account-inline">
            <input
              id={id}
              className={kitClass.input}
              inputMode="numeric"
              placeholder="YYYY"
              value={text}
              onChange={(e) => setText(birthYearInput(e.target.value))}
              onKeyDown={(e) => {
                if (e.key === "Enter") {
                  e.preventDefault();
                  save();
                }
              }}
            />
            {text !== (saved === null ? "" : String(saved)) && (
              <button type="button" className={kitClass.primaryButton} disabled={busy} onClick={save}>
                {t`Save`}
              </button>
            )}
          </div>
          {error && (
            <div className="account-field-error" role="alert">
              {error}
            </div>
          )}
          <Modal isOpen={year !== null} onClose={() => setConfirming(null)} title={t`Are you under 13?`} size="sm"
            footer={
              <>
                <button type="button" className={kitClass.button} disabled={busy} onClick={() => setConfirming(null)}>
                  {t`Change year`}
                </button>
                <button type="button" className={kitClass.dangerButton} disabled={busy} onClick={() => year !== null && void send(year)}>
                  {t`Confirm ${year}`}
                </button>
              </>
            }
          >
            {year !== null && <UnderageYearText year={year} />}
          </Modal>
        </>
      )}
    </SettingsField>
  );
}

export function SocialLinksEditor({ links, onChange }: { links: SocialLink[]; onChange: (links: SocialLink[]) => void }) {
  const { t } = useLingui();
  const labels: Record<(typeof LINK_PLATFORMS)[number], string> = {
    steam: "Steam",
    twitter: "X (Twitter)",
    youtube: "YouTube",
    twitch: "Twitch",
    github: "GitHub",
    facebook: "Facebook",
    battlenet: "Battle.net",
    origin: "Origin",
    gog: "GOG",
    custom: t`Custom`,
  };
  const edit = (i: number, patch: Partial<SocialLink>) => onChange(links.map((l, k) => (k === i ? { ...l, ...patch } : l)));
  return (
    <div className="account-links">
      <div className="account-links-head">
        <span className={kitClass.label}>{t`Social Links`}</span>
        <span className="account-counter">
          {links.length}/{LIMITS.links}
        </span>
      </div>
      {links.map((l, i) => (
        <div className="account-link-row" key={i} data-link-row={i}>
          <SettingsSelect aria-label={t`Platform`} value={l.platform} onChange={(e) => edit(i, { platform: e.target.value })}>
            {LINK_PLATFORMS.map((p) => (
              <option key={p} value={p}>
                {labels[p]}
              </option>
            ))}
          </SettingsSelect>
          <input className={kitClass.input} aria-label={t`Link`} placeholder="https://..." value={l.url} onChange={(e) => edit(i, { url: e.target.value })} />
          <input className={kitClass.input} aria-label={t`Display name`} value={l.displayName} onChange={(e) => edit(i, { displayName: e.target.value })} />
          <button type="button" className={kitClass.button} aria-label={t`Remove link`} onClick={() => onChange(links.filter((_, k) => k !== i))}>
            <CloseIcon />
          </button>
        </div>
      ))}
      {links.length < LIMITS.links && (
        <button type="button" className={kitClass.button} onClick={() => onChange([...links, { platform: "custom", url: "", displayName: "" }])}>
          {t`Add Link`}
        </button>
      )}
    </div>
  );
}

const HEX = /^#[0-9a-f]{6}$/i;

/** A colour picker that commits 300 ms after the last change, or when it loses focus. */
export function ColorPicker({ label, value, onCommit }: { label: string; value: string; onCommit: (v: string) => void }) {
  const [draft, setDraft] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const commit = (v: string) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    setDraft(null);
    if (v !== value) onCommit(v);
  };
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const shown = draft ?? (HEX.test(value) ? value : FALLBACK_COLOR);
  return (
    <label className="account-color">
      <input
        type="color"
        aria-label={label}
        value={shown}
        onChange={(e) => {
          const v = e.target.value;
          setDraft(v);
          if (timer.current) clearTimeout(timer.current);
          timer.current = setTimeout(() => commit(v), 300);
        }}
        onBlur={() => draft !== null && commit(draft)}
      />
      <span>{label}</span>
    </label>
  );
}

export function DecorationPicker({ value, locked, onChosen }: { value: string; locked: boolean; onChosen: (id: string) => void }) {
  const { t } = useLingui();
  const items = useDecorationCatalogue();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const choose = async (id: string) => {
    if (busy || locked || id === value) return;
    const before = value;
    setBusy(true);
    setError(null);
    onChosen(id);
    const url = items.find((d) => d.id === id)?.url ?? "";
    updateUserProfile({ avatarDecoration: id, avatarDecorationUrl: url });
    try {
      await setDecoration(id || null);
    } catch (e) {
      onChosen(before);
      updateUserProfile({ avatarDecoration: before, avatarDecorationUrl: items.find((d) => d.id === before)?.url ?? "" });
      setError(apiErrorMessage(e, t`We couldn't save your decoration.`));
    } finally {
      setBusy(false);
    }
  };
  const option = (id: string, name: string, url?: string) => (
    <label key={id || "none"} className="account-decoration">
      <input type="radio" name="avatar-decoration" checked={value === id} disabled={busy || locked} onChange={() => void choose(id)} />
      {url && pictureUrl(url) && <img src={pictureUrl(url) ?? undefined} width={40} height={40} alt="" />}
      <span>{name}</span>
    </label>
  );
  return (
    <SettingsRow title={t`Avatar Decoration`} hint={t`Follows you into every server. Shown on avatars 32px and larger.`}>
      <div role="radiogroup" aria-label={t`Avatar decoration`} className="account-decorations">
        {option("", t`No decoration`)}
        {items.map((d) => option(d.id, d.name, d.url))}
      </div>
      {items.length === 0 && <div className="settings-field-hint">{t`No decorations have been published here yet.`}</div>}
      {error && (
        <div className="account-field-error" role="alert">
          {error}
        </div>
      )}
    </SettingsRow>
  );
}

type WornTag = { serverId?: unknown; tagId?: unknown } | null | undefined;

export function ServerTagPicker() {
  const { t } = useLingui();
  const worn = useAuthState((s) => s.user?.primaryTag as WornTag);
  const [offers, setOffers] = useState<TagOffer[] | null>(null);
  const [running, setRunning] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    fetchTagOffers()
      .then((list) => live && setOffers(list))
      .catch(() => live && setOffers([]));
    return () => {
      live = false;
    };
  }, []);
  const isWorn = (o: TagOffer) => !!worn && worn.serverId === o.serverId && worn.tagId === o.tagId;
  const press = async (o: TagOffer) => {
    if (running) return;
    setRunning(`${o.serverId}:${o.tagId}`);
    try {
      if (isWorn(o)) {
        await removeTag();
        updateUserProfile({ primaryTag: null });
        showSuccessToast(t`Tag removed`);
      } else {
        const tag = await wearTag(o.serverId, o.tagId);
        updateUserProfile({ primaryTag: tag ?? { serverId: o.serverId, tagId: o.tagId, name: o.name, serverName: o.serverName, icon: o.icon, color: o.color } });
        showSuccessToast(t`Tag updated`);
      }
    } catch (e) {
      showErrorToast(apiErrorMessage(e, t`Failed to update tag`));
    } finally {
      setRunning(null);
    }
  };
  const anyWorn = !!offers?.some(isWorn);
  return (
    <SettingsRow title={t`Server Tag`}>
      {offers === null ? (
        <div className="settings-field-hint">{t`Loading tags…`}</div>
      ) : offers.length === 0 ? (
        <div className="settings-field-hint">
          {t`None of your servers offer a tag you can wear yet. Servers need to be approved before their tags can be displayed across Corvel.`}
        </div>
      ) : (
        <>
          <div className="settings-field-hint">
            {anyWorn ? t`Shown next to your name everywhere on Corvel. Click again to remove.` : t`Pick a tag to display next to your name across Corvel.`}
          </div>
          <div className="account-tags">
            {offers.map((o) => {
              const key = `${o.serverId}:${o.tagId}`;
              const icon = pictureUrl(o.icon);
              return (
                <button key={key} type="button" className="account-tag" aria-pressed={isWorn(o)} disabled={running !== null} data-tag={o.tagId} onClick={() => void press(o)}>
                  {running === key ? (
                    <span className="account-spinner" aria-hidden="true" />
                  ) : icon ? (
                    <img src={icon} width={16} height={16} alt="" />
                  ) : (
                    <span className="account-tag-swatch" aria-hidden="true" style={{ backgroundColor: safeSwatch(o.color) }} />
                  )}
                  <span className="account-tag-name">{o.name}</span>
                  <span className="account-tag-server">{o.serverName}</span>
                </button>
              );
            })}
          </div>
        </>
      )}
    </SettingsRow>
  );
}

const safeSwatch = (c: string | undefined) => safeProfileColor(c) || "var(--amber)";
