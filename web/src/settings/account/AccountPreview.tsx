// The profile as others will see it, drawn from the form's current values.
import { useLingui } from "@lingui/react/macro";
import { bannerFill, pictureUrl, ProfileLinks, UserAvatar } from "../../social";
import { birthdayParts, type AccountForm, type SocialLink } from "./accountForm";

type Props = {
  userId: string;
  form: AccountForm;
  links: readonly SocialLink[];
  avatarPreview: string | null;
  bannerPreview: string | null;
  effectPreview: string | null;
  decorationUrl: string;
  joined: Date | null;
};

export function AccountPreview({ userId, form, links, avatarPreview, bannerPreview, effectPreview, decorationUrl, joined }: Props) {
  const { t, i18n } = useLingui();
  const banner = bannerPreview ?? pictureUrl(form.bannerUrl);
  const effect = effectPreview ?? pictureUrl(form.profileEffectUrl);
  const decoration = pictureUrl(decorationUrl);
  const shown = links.filter((l) => l.url.trim() !== "");
  const b = birthdayParts(form.birthday);
  const birthday =
    form.birthdayPublic && b.month && b.day
      ? new Intl.DateTimeFormat(i18n.locale, { month: "long", day: "numeric", ...(b.year ? { year: "numeric" } : {}), timeZone: "UTC" }).format(
          new Date(Date.UTC(b.year ?? 2000, b.month - 1, b.day)),
        )
      : null;
  const since = joined ? new Intl.DateTimeFormat(i18n.locale, { dateStyle: "medium" }).format(joined) : null;
  const handle = form.username || form.name;
  return (
    <aside className="account-preview" aria-label={t`Preview`}>
      <div className={"settings-label"}>{t`Preview`}</div>
      <div className="account-preview-card">
        <div className="account-preview-banner" style={banner ? undefined : bannerFill(userId, form.primaryColor, undefined)}>
          {banner && <img src={banner} alt="" />}
          {form.customStatus && <div className="account-preview-status">{form.customStatus}</div>}
        </div>
        <div className="account-preview-avatar">
          {avatarPreview ? (
            <img className="account-preview-own" src={avatarPreview} alt="" width={56} height={56} />
          ) : (
            <UserAvatar user={{ id: userId, avatarUrl: form.avatarUrl }} size="xl" showStatus />
          )}
          {decoration && <img className="account-preview-decoration" src={decoration} alt="" />}
        </div>
        <div className="account-preview-body">
          <div className="account-preview-name">{form.name}</div>
          <div className="account-preview-names">{[form.username, form.pronouns].filter(Boolean).join(" · ")}</div>
          {form.bio && <p className="account-preview-bio">{form.bio}</p>}
          {shown.length > 0 && (
            <section>
              <h4>{t`Connections`}</h4>
              <ProfileLinks links={shown} className="account-preview-links" />
            </section>
          )}
          {since && (
            <section>
              <h4>{t`Member since`}</h4>
              <div>{since}</div>
            </section>
          )}
          {birthday && <div className="account-preview-birthday">{birthday}</div>}
          <input className="settings-input" disabled placeholder={t`Message @${handle}`} aria-label={t`Message @${handle}`} />
        </div>
        {effect && <img className="account-preview-effect" src={effect} alt="" style={{ opacity: form.profileEffectOpacity / 100 }} />}
      </div>
    </aside>
  );
}
