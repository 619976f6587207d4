// The account form as data: filling it, its baseline and dirty rule, the profile body a save
// sends, the birthday selects, and when a picture is shrunk before upload.

export type SocialLink = { platform: string; url: string; displayName: string };

export type AccountForm = {
  name: string;
  email: string;
  username: string;
  bio: string;
  pronouns: string;
  customStatus: string;
  avatarUrl: string;
  bannerUrl: string;
  birthday: string;
  birthdayPublic: boolean;
  primaryColor: string;
  secondaryColor: string;
  profileEffectUrl: string;
  profileEffectOpacity: number;
  avatarDecoration: string;
};

export const LIMITS = { name: 20, bio: 100, pronouns: 50, customStatus: 50, links: 10 } as const;
export const KIB = 1024;
export const MIB = 1024 * 1024;
export const MAX_AVATAR_BYTES = 2 * MIB;
export const MAX_BANNER_BYTES = 5 * MIB;
export const MAX_EFFECT_BYTES = 5 * MIB;
export const FALLBACK_COLOR = "#dc4a50";

export const LINK_PLATFORMS = ["steam", "twitter", "youtube", "twitch", "github", "facebook", "battlenet", "origin", "gog", "custom"] as const;

export function emptyForm(): AccountForm {
  return {
    name: "",
    email: "",
    username: "",
    bio: "",
    pronouns: "",
    customStatus: "",
    avatarUrl: "",
    bannerUrl: "",
    birthday: "",
    birthdayPublic: true,
    primaryColor: "",
    secondaryColor: "",
    profileEffectUrl: "",
    profileEffectOpacity: 50,
    avatarDecoration: "",
  };
}

const TEXT_FIELDS = ["name", "email", "username", "bio", "pronouns", "customStatus", "avatarUrl", "bannerUrl", "birthday", "primaryColor", "secondaryColor", "profileEffectUrl", "avatarDecoration"] as const;
const text = (v: unknown): string => (typeof v === "string" ? v : "");

/** The session's user laid over the form: its string fields win. */
export function withSessionUser(form: AccountForm, user: Record<string, unknown>): AccountForm {
  const out = { ...form };
  for (const k of TEXT_FIELDS) if (typeof user[k] === "string") out[k] = user[k] as string;
  return out;
}

export function linksOf(raw: unknown): SocialLink[] {
  if (!Array.isArray(raw)) return [];
  return raw
    .filter((l): l is Record<string, unknown> => typeof l === "object" && l !== null)
    .slice(0, LIMITS.links)
    .map((l) => ({ platform: text(l.platform) || "custom", url: text(l.url), displayName: text(l.displayName) }));
}

export type BirthRecord = { privateBirthday?: unknown; birthYear?: unknown } | null;

/**
 * The form from the loaded profile. The display name comes from the profile when it has one:
 * a fresh sign-in's session carries only the username, which must not become the name.
 */
export function formFromProfile(profile: Record<string, unknown>, birth: BirthRecord, session: Record<string, unknown>): AccountForm {
  let birthday = text(profile.birthday);
  let birthdayPublic = profile.birthdayPublic !== false;
  if (!birthday && typeof birth?.privateBirthday === "string" && birth.privateBirthday) {
    birthday = birth.privateBirthday;
    birthdayPublic = false;
  }
  const opacity = profile.profileEffectOpacity;
  return {
    name: text(profile.name) || text(session.name),
    email: text(session.email),
    username: text(profile.username),
    bio: text(profile.bio),
    pronouns: text(profile.pronouns),
    customStatus: text(profile.customStatus),
    avatarUrl: text(profile.avatarUrl),
    bannerUrl: text(profile.bannerUrl),
    birthday,
    birthdayPublic,
    primaryColor: text(profile.primaryColor),
    secondaryColor: text(profile.secondaryColor),
    profileEffectUrl: text(profile.profileEffectUrl),
    profileEffectOpacity: typeof opacity === "number" && Number.isFinite(opacity) ? Math.min(100, Math.max(0, opacity)) : 50,
    avatarDecoration: text(profile.avatarDecoration),
  };
}

/** What the baseline compares: the form without the pending files, the decoration and the e-mail. */
export function snapshot(form: AccountForm, links: readonly SocialLink[]): string {
  const { email: _e, avatarDecoration: _d, ...rest } = form;
  return JSON.stringify([rest, links]);
}

export type DirtyInput = {
  baseline: string | null;
  form: AccountForm;
  links: readonly SocialLink[];
  pendingFiles: boolean;
  sessionEmail: string;
};

export function isDirty({ baseline, form, links, pendingFiles, sessionEmail }: DirtyInput): boolean {
  if (baseline === null) return false;
  return pendingFiles || form.email !== sessionEmail || snapshot(form, links) !== baseline;
}

const orNull = (s: string) => (s === "" ? null : s);

export function profileBody(form: AccountForm, links: readonly SocialLink[]) {
  return {
    name: form.name,
    username: form.username,
    bio: form.bio,
    pronouns: form.pronouns,
    customStatus: form.customStatus,
    avatarUrl: form.avatarUrl,
    bannerUrl: form.bannerUrl,
    birthday: orNull(form.birthday),
    birthdayPublic: form.birthdayPublic,
    primaryColor: orNull(form.primaryColor),
    secondaryColor: orNull(form.secondaryColor),
    profileEffectUrl: orNull(form.profileEffectUrl),
    profileEffectOpacity: form.profileEffectOpacity,
    // The address changes only through the password-checked request.
    email: "",
    socialLinks: links.filter((l) => l.url.trim() !== ""),
  };
}

/** What the saved answer changes of the signed-in user. */
export function sessionFieldsFrom(user: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const k of ["name", "avatarUrl", "bannerUrl", "bio", "pronouns", "customStatus", "username", "primaryColor", "secondaryColor", "profileEffectUrl", "profileEffectOpacity", "socialLinks"]) {
    if (user[k] !== undefined) out[k] = user[k];
  }
  out.birthday = user.birthdayPublic === false ? "" : text(user.birthday);
  return out;
}

// --- birthday ---

export type BirthdayParts = { year: number | null; month: number | null; day: number | null };

export function birthdayParts(value: string): BirthdayParts {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (!m) return { year: null, month: null, day: null };
  const year = Number(m[1]);
  return { year: year === 0 ? null : year, month: Number(m[2]) || null, day: Number(m[3]) || null };
}

const isLeap = (y: number) => (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;

/** Days of a month; February has 29 without a year, so a birthday on the 29th can be kept. */
export function daysInMonth(month: number | null, year: number | null): number {
  if (month === null) return 31;
  if (month === 2) return year === null || isLeap(year) ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

const pad = (n: number, width: number) => String(n).padStart(width, "0");

/**
 * The birthday after one select changed: `0000` for no year, `01` for a missing month or day,
 * the day moved to the month's last when it no longer exists, and empty once the month is cleared.
 */
export function buildBirthday(current: string, change: Partial<BirthdayParts>): string {
  if ("month" in change && change.month === null) return "";
  const parts = { ...birthdayParts(current), ...change };
  const month = parts.month ?? 1;
  const day = Math.min(parts.day ?? 1, daysInMonth(month, parts.year));
  return `${pad(parts.year ?? 0, 4)}-${pad(month, 2)}-${pad(day, 2)}`;
}

export function birthYearChoices(currentYear = new Date().getFullYear()): number[] {
  return Array.from({ length: 100 }, (_, i) => currentYear - i);
}

// --- pictures ---

export type ResizeKind = "avatar" | "banner";

/**
 * The drawn size of a picture before upload, or null to send it as cropped: an avatar above
 * 500 KiB fits 256 by 256, a banner above 1 MiB is 300 high.
 */
export function resizeTarget(kind: ResizeKind, bytes: number, width: number, height: number): { width: number; height: number } | null {
  if (width <= 0 || height <= 0) return null;
  if (kind === "avatar") {
    if (bytes <= 500 * KIB) return null;
    const scale = Math.min(256 / width, 256 / height);
    return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
  }
  if (bytes <= MIB) return null;
  return { width: Math.max(1, Math.round((width * 300) / height)), height: 300 };
}

/** The uploaded name of a re-encoded picture. */
export function jpegName(name: string): string {
  const dot = name.lastIndexOf(".");
  return `${dot > 0 ? name.slice(0, dot) : name || "image"}.jpg`;
}

// --- e-mail change ---

export type EmailFailure = { kind: "password" } | { kind: "email"; message: string } | { kind: "other" };

export function emailChangeFailure(message: string, code = ""): EmailFailure {
  const all = `${message} ${code}`;
  const lower = all.toLowerCase();
  if (all.includes("INVALID_CURRENT_PASSWORD") || lower.includes("password")) return { kind: "password" };
  if (all.includes("EMAIL_EXISTS") || lower.includes("email")) return { kind: "email", message: message.trim() };
  return { kind: "other" };
}
