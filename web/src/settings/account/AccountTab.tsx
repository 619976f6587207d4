// My Account: how the user looks to everyone and the account behind it, with a live preview
// and an unsaved-changes bar.
import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { useLingui } from "@lingui/react/macro";
import { apiErrorMessage, ApiError } from "../../core/api/apiError";
import { authState, useAuthState } from "../../core/session/authState";
import { getUserById } from "../../core/session/authFetch";
import { updateUserProfile } from "../../core/session/authActions";
import { Modal, showErrorToast, showInfoToast, showSuccessToast } from "../../ui/dialogs";
import { useIsMobile } from "../../ui/viewport";
import { pictureUrl, UserAvatar } from "../../social";
import { kitClass, SettingsField, SettingsNotice, SettingsRow, SettingsSection } from "../../ui/settingsKit";
import { settingsGuards } from "../settingsGuards";
import {
  emailChangeFailure,
  emptyForm,
  formFromProfile,
  isDirty,
  LIMITS,
  linksOf,
  MAX_AVATAR_BYTES,
  MAX_BANNER_BYTES,
  MAX_EFFECT_BYTES,
  profileBody,
  sessionFieldsFrom,
  snapshot,
  withSessionUser,
  type AccountForm,
  type SocialLink,
} from "./accountForm";
import { changeEmail, fetchBirth, fetchEmailVerified, resendVerification, saveProfile, uploadPicture, type UploadKind } from "./accountApi";
import { needsShrink, shrinkForUpload } from "./pictures";
import { PictureCropper, type CropRequest } from "./PictureCropper";
import { BirthdayField, ColorPicker, DecorationPicker, ServerTagPicker, SocialLinksEditor, YearOfBirthField } from "./AccountParts";
import { AccountPreview } from "./AccountPreview";
import "./account.css";

const PREVIEW_WIDTH = 1180;

function useWideEnough(min: number): boolean {
  const [wide, setWide] = useState(() => window.innerWidth >= min);
  useEffect(() => {
    const update = () => setWide(window.innerWidth >= min);
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, [min]);
  return wide;
}

type Pending = { file: File; preview: string };
type UploadTexts = { uploading: string; resizing?: string; done: string; failed: string };
const obj = (v: unknown): Record<string, unknown> => (v && typeof v === "object" ? (v as Record<string, unknown>) : {});
const dateOf = (...raw: unknown[]): Date | null => {
  for (const v of raw) {
    const d = typeof v === "string" || typeof v === "number" ? new Date(v) : null;
    if (d && !Number.isNaN(d.getTime())) return d;
  }
  return null;
};

export default function AccountTab() {
  const { t } = useLingui();
  const user = useAuthState((s) => s.user);
  const userId = user?.id ?? null;
  const sessionEmail = typeof user?.email === "string" ? user.email : "";
  const mobile = useIsMobile();
  const wide = useWideEnough(PREVIEW_WIDTH);

  const [form, setForm] = useState<AccountForm>(emptyForm);
  const [links, setLinks] = useState<SocialLink[]>([]);
  const [baseline, setBaseline] = useState<string | null>(null);
  const [verified, setVerified] = useState(true);
  const [birthYear, setBirthYear] = useState<number | null>(null);
  const [joined, setJoined] = useState<Date | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [sending, setSending] = useState(false);
  const [crop, setCrop] = useState<CropRequest | null>(null);
  const [avatar, setAvatar] = useState<Pending | null>(null);
  const [banner, setBanner] = useState<Pending | null>(null);
  const [effect, setEffect] = useState<Pending | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [password, setPassword] = useState("");
  const latest = useRef({ form, links });
  latest.current = { form, links };

  const usernameError = form.username.length > 0 && form.username.length < 3 ? t`Username must be at least 3 characters long` : null;

  const checkVerified = useCallback(async (id: string) => {
    try {
      const flag = await fetchEmailVerified(id);
      setVerified(flag ?? authState.getState().emailVerified);
    } catch {
      setVerified(authState.getState().emailVerified);
    }
  }, []);

  useEffect(() => {
    if (!userId) return;
    let live = true;
    const session = (authState.getState().user ?? {}) as Record<string, unknown>;
    setForm((f) => withSessionUser(f, session));
    void (async () => {
      let base: string;
      try {
        const [profile, birth] = await Promise.all([getUserById(userId), fetchBirth()]);
        if (!live) return;
        const filled = formFromProfile(profile, birth, (authState.getState().user ?? {}) as Record<string, unknown>);
        const filledLinks = linksOf(profile.socialLinks);
        setForm(filled);
        setLinks(filledLinks);
        setBirthYear(typeof birth?.birthYear === "number" ? birth.birthYear : null);
        setJoined(dateOf(profile.registered, profile.createdAt, profile.created_at));
        base = snapshot(filled, filledLinks);
      } catch {
        if (!live) return;
        setError(t`Failed to load user profile.`);
        base = snapshot(latest.current.form, latest.current.links);
      }
      setBaseline(base);
      void checkVerified(userId);
    })();
    return () => {
      live = false;
    };
    // The form loads once per signed-in user; texts follow the language on their own.
  }, [userId]);

  const dirty = isDirty({ baseline, form, links, pendingFiles: !!(avatar || banner || effect), sessionEmail });
  useEffect(() => {
    settingsGuards.setState({ accountDirty: dirty });
  }, [dirty]);
  useEffect(() => () => settingsGuards.setState({ accountDirty: false, cropperOpen: false }), []);

  const set = <K extends keyof AccountForm>(key: K, value: AccountForm[K]) => setForm((f) => ({ ...f, [key]: value }));

  const dropPending = () => {
    for (const p of [avatar, banner, effect]) if (p) URL.revokeObjectURL(p.preview);
    setAvatar(null);
    setBanner(null);
    setEffect(null);
  };

  const reset = () => {
    if (baseline === null) return;
    const [rest, savedLinks] = JSON.parse(baseline) as [Omit<AccountForm, "email" | "avatarDecoration">, SocialLink[]];
    setForm((f) => ({ ...f, ...rest, email: sessionEmail }));
    setLinks(savedLinks);
    dropPending();
    setError(null);
  };

  const choosePicture = (target: "avatar" | "banner", file: File | undefined) => {
    if (!file) return;
    if (!file.type.startsWith("image/")) return setError(t`Please select an image file`);
    if (target === "avatar" && file.size > MAX_AVATAR_BYTES) return setError(t`Image size should be less than 2MB`);
    if (target === "banner" && file.size > MAX_BANNER_BYTES) return setError(t`Banner image size should be less than 5MB`);
    setError(null);
    setCrop({ src: URL.createObjectURL(file), target });
  };

  const closeCrop = () => {
    if (crop) URL.revokeObjectURL(crop.src);
    setCrop(null);
  };

  const cropped = (file: File) => {
    if (!crop) return;
    const next = { file, preview: URL.createObjectURL(file) };
    if (crop.target === "avatar") {
      if (avatar) URL.revokeObjectURL(avatar.preview);
      setAvatar(next);
    } else {
      if (banner) URL.revokeObjectURL(banner.preview);
      setBanner(next);
    }
    closeCrop();
  };

  const chooseEffect = (file: File | undefined) => {
    if (!file) return;
    if (file.size > MAX_EFFECT_BYTES) return setError(t`Profile effect must be under 5MB`);
    setError(null);
    if (effect) URL.revokeObjectURL(effect.preview);
    setEffect({ file, preview: URL.createObjectURL(file) });
  };

  const upload = async (kind: UploadKind, pending: Pending, texts: UploadTexts): Promise<string | null> => {
    showInfoToast(texts.uploading);
    try {
      let file = pending.file;
      if (kind !== "profile-effect" && needsShrink(kind, file)) {
        if (texts.resizing) showInfoToast(texts.resizing);
        file = await shrinkForUpload(kind, file);
      }
      const url = await uploadPicture(kind, file);
      showSuccessToast(texts.done);
      return url;
    } catch (e) {
      showErrorToast(apiErrorMessage(e, texts.failed));
      return null;
    }
  };

  const submit = async (e?: FormEvent) => {
    e?.preventDefault();
    const session = authState.getState().user;
    if (!session) return showErrorToast(t`You must be logged in to update your profile`);
    if (usernameError) return showErrorToast(t`Please fix the username before saving`);
    setSaving(true);
    setError(null);
    try {
      const next = { ...form };
      const uploads: [UploadKind, Pending | null, "avatarUrl" | "bannerUrl" | "profileEffectUrl", UploadTexts][] = [
        ["avatar", avatar, "avatarUrl", { uploading: t`Uploading avatar image...`, resizing: t`Resizing avatar image...`, done: t`Avatar uploaded successfully`, failed: t`Failed to upload avatar image` }],
        ["banner", banner, "bannerUrl", { uploading: t`Uploading banner image...`, resizing: t`Resizing banner image...`, done: t`Banner uploaded successfully`, failed: t`Failed to upload banner image` }],
        ["profile-effect", effect, "profileEffectUrl", { uploading: t`Uploading profile effect...`, done: t`Profile effect uploaded`, failed: t`Failed to upload profile effect` }],
      ];
      // A failed upload keeps the old address and the save goes on.
      for (const [kind, pending, field, texts] of uploads) {
        if (!pending) continue;
        const url = await upload(kind, pending, texts);
        if (url) next[field] = url;
      }
      const saved = await saveProfile(profileBody(next, links));
      updateUserProfile(sessionFieldsFrom(saved));
      const refilled = { ...formFromProfile({ ...next, ...saved }, null, saved), email: next.email, avatarDecoration: next.avatarDecoration };
      const refilledLinks = saved.socialLinks !== undefined ? linksOf(saved.socialLinks) : links.filter((l) => l.url.trim() !== "");
      setForm(refilled);
      setLinks(refilledLinks);
      setBaseline(snapshot(refilled, refilledLinks));
      dropPending();
      if (next.email !== (authState.getState().user?.email ?? "")) {
        setPassword("");
        setConfirming(true);
      } else showSuccessToast(t`Profile updated successfully`);
    } catch (err) {
      const text = apiErrorMessage(err, t`Failed to update profile. Please try again.`);
      setError(text);
      showErrorToast(text);
    } finally {
      setSaving(false);
    }
  };

  const confirmEmail = async () => {
    const session = authState.getState().user;
    if (!session) return;
    if (!password) return showErrorToast(t`Password is required`);
    try {
      await changeEmail(session.id, form.email, password);
      updateUserProfile({ email: form.email });
      showSuccessToast(t`Email updated successfully!`);
      setConfirming(false);
      setPassword("");
      void checkVerified(session.id);
    } catch (err) {
      const message = err instanceof Error ? err.message : "";
      const code = err instanceof ApiError ? String(obj(err.body).error ?? "") : "";
      const failure = emailChangeFailure(message, code);
      if (failure.kind === "password") showErrorToast(t`Incorrect password. Please try again.`);
      else if (failure.kind === "email") {
        const why = { text: failure.message || t`Please check if the email is already in use.` };
        showErrorToast(t`Email update failed: ${why.text}`);
      } else showErrorToast(t`Failed to update email. Please try again.`);
    }
  };

  const cancelEmail = () => {
    setConfirming(false);
    setPassword("");
    setForm((f) => ({ ...f, email: sessionEmail }));
  };

  const verify = async () => {
    const address = form.email || sessionEmail;
    if (!address) return showErrorToast(t`No email on file. Refresh the page and try again.`);
    setSending(true);
    try {
      await resendVerification(address);
      showSuccessToast(t`Verification email sent! Please check your inbox.`);
    } catch {
      showErrorToast(t`Failed to send verification email. Please try again.`);
    } finally {
      setSending(false);
    }
  };

  if (!userId) return null;
  const avatarShown = avatar?.preview ?? null;
  const bannerShown = banner?.preview ?? pictureUrl(form.bannerUrl);
  const decorationUrl = typeof user?.avatarDecorationUrl === "string" ? user.avatarDecorationUrl : "";

  return (
    <div className="account-tab">
      <form className="account-form" onSubmit={(e) => void submit(e)} noValidate>
        {error && <SettingsNotice tone="error">{error}</SettingsNotice>}
        <SettingsSection heading={t`Profile`}>
          <div className="account-pictures">
            <label className="account-avatar-tile">
              {avatarShown ? <img src={avatarShown} alt="" width={56} height={56} className="account-avatar-own" /> : <UserAvatar user={{ id: userId, avatarUrl: form.avatarUrl }} size="xl" />}
              <span>{t`Change avatar`}</span>
              <input type="file" accept="image/png,image/jpeg,image/gif" hidden data-picker="avatar" onChange={(e) => (choosePicture("avatar", e.target.files?.[0]), (e.target.value = ""))} />
            </label>
            <label className="account-banner-tile">
              {bannerShown && <img src={bannerShown} alt="" />}
              <span>{t`Change banner`}</span>
              <input type="file" accept="image/png,image/jpeg,image/gif" hidden data-picker="banner" onChange={(e) => (choosePicture("banner", e.target.files?.[0]), (e.target.value = ""))} />
            </label>
          </div>
          <SettingsField label={t`Display Name`}>
            {(id) => <input id={id} className={kitClass.input} required maxLength={LIMITS.name} value={form.name} onChange={(e) => set("name", e.target.value)} />}
          </SettingsField>
          <SettingsField label={t`Username`} hint={t`Usernames can't be changed.`}>
            {(id) => <input id={id} className={kitClass.input} readOnly value={form.username} />}
          </SettingsField>
          {usernameError && (
            <div className="account-field-error" role="alert">
              {usernameError}
            </div>
          )}
          <SettingsField label={t`Pronouns`}>
            {(id) => <input id={id} className={kitClass.input} maxLength={LIMITS.pronouns} value={form.pronouns} onChange={(e) => set("pronouns", e.target.value)} />}
          </SettingsField>
          <SettingsField label={t`Custom Status`} aside={<span className="account-counter">{form.customStatus.length}/{LIMITS.customStatus}</span>}>
            {(id) => <input id={id} className={kitClass.input} maxLength={LIMITS.customStatus} value={form.customStatus} onChange={(e) => set("customStatus", e.target.value)} />}
          </SettingsField>
          <SettingsField label={t`About Me`} aside={<span className="account-counter">{form.bio.length}/{LIMITS.bio}</span>}>
            {(id) => <textarea id={id} className={kitClass.textarea} maxLength={LIMITS.bio} value={form.bio} onChange={(e) => set("bio", e.target.value)} />}
          </SettingsField>
          <SettingsRow
            title={t`Profile Theme`}
            controls={
              <>
                <ColorPicker label={t`Primary`} value={form.primaryColor} onCommit={(v) => set("primaryColor", v)} />
                <ColorPicker label={t`Accent`} value={form.secondaryColor} onCommit={(v) => set("secondaryColor", v)} />
                {(form.primaryColor || form.secondaryColor) && (
                  <button type="button" className={kitClass.button} onClick={() => setForm((f) => ({ ...f, primaryColor: "", secondaryColor: "" }))}>
                    {t`Reset Theme`}
                  </button>
                )}
              </>
            }
          />
          <SettingsRow
            title={t`Profile Effect`}
            hint={t`GIF only, max 5MB.`}
            controls={
              <>
                <label className={kitClass.button}>
                  {t`Change Effect`}
                  <input type="file" accept=".gif,image/gif" hidden data-picker="effect" onChange={(e) => (chooseEffect(e.target.files?.[0]), (e.target.value = ""))} />
                </label>
                {(effect || form.profileEffectUrl) && (
                  <button
                    type="button"
                    className={kitClass.button}
                    onClick={() => {
                      if (effect) URL.revokeObjectURL(effect.preview);
                      setEffect(null);
                      set("profileEffectUrl", "");
                    }}
                  >
                    {t`Remove`}
                  </button>
                )}
              </>
            }
          >
            <label className="account-inline">
              <span>{t`Opacity`}</span>
              <input type="range" min={0} max={100} value={form.profileEffectOpacity} onChange={(e) => set("profileEffectOpacity", Number(e.target.value))} />
            </label>
          </SettingsRow>
          <DecorationPicker value={form.avatarDecoration} locked={saving} onChosen={(id) => set("avatarDecoration", id)} />
          <ServerTagPicker />
          <SocialLinksEditor links={links} onChange={setLinks} />
        </SettingsSection>

        <SettingsSection heading={t`Account`}>
          <SettingsField
            label={t`Email`}
            aside={
              verified ? (
                <span className="account-verified">{t`Verified`}</span>
              ) : (
                <button type="button" className={kitClass.button} disabled={sending} onClick={() => void verify()}>
                  {sending ? t`Sending...` : t`Verify Email`}
                </button>
              )
            }
          >
            {(id) => <input id={id} type="email" className={kitClass.input} value={form.email} onChange={(e) => set("email", e.target.value)} />}
          </SettingsField>
          <BirthdayField value={form.birthday} isPublic={form.birthdayPublic} onChange={(v) => set("birthday", v)} onPublic={(v) => set("birthdayPublic", v)} />
          <YearOfBirthField saved={birthYear} onSaved={setBirthYear} />
        </SettingsSection>

        {dirty && (
          <div className="account-unsaved" role="region" aria-label={t`Unsaved changes`}>
            <span>{t`Careful — you have unsaved changes.`}</span>
            <button type="button" className={kitClass.button} onClick={reset}>
              {t`Reset`}
            </button>
            <button type="submit" className={kitClass.primaryButton} disabled={saving || !!usernameError}>
              {saving ? t`Saving...` : t`Save Changes`}
            </button>
          </div>
        )}
      </form>

      {wide && !mobile && (
        <AccountPreview
          userId={userId}
          form={form}
          links={links}
          avatarPreview={avatarShown}
          bannerPreview={banner?.preview ?? null}
          effectPreview={effect?.preview ?? null}
          decorationUrl={decorationUrl}
          joined={joined}
        />
      )}

      {crop && <PictureCropper request={crop} onDone={cropped} onCancel={closeCrop} />}

      <Modal
        isOpen={confirming}
        onClose={cancelEmail}
        title={t`Confirm Password`}
        size="sm"
        footer={
          <>
            <button type="button" className={kitClass.button} onClick={cancelEmail}>
              {t`Cancel`}
            </button>
            <button type="button" className={kitClass.primaryButton} onClick={() => void confirmEmail()}>
              {t`Confirm`}
            </button>
          </>
        }
      >
        <p>{t`To update your email address, please enter your current password for security verification.`}</p>
        <SettingsField label={t`Current Password`}>
          {(id) => (
            <input
              id={id}
              type="password"
              className={kitClass.input}
              autoFocus
              value={password}
              onChange={(e) => setPassword(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter") {
                  e.preventDefault();
                  void confirmEmail();
                }
              }}
            />
          )}
        </SettingsField>
      </Modal>
    </div>
  );
}

