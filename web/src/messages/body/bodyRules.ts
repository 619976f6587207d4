// The rules of a message body that decide what shows: hidden text, large emoji, invites.
import { APP_URL, COOKIE_DOMAIN, GIF_MEDIA_HOSTS } from "../../core/config";
import { hostMatches } from "./urls";

export type Embed = Record<string, unknown>;

const URL_RE = /https?:\/\/[^\s<>]+/gi;

/** An embed with something to show beyond a bare link. */
export function isRichEmbed(e: Embed): boolean {
  return ["title", "description", "image", "video", "thumbnail", "audio"].some((k) => {
    const v = e[k];
    return typeof v === "string" ? v.trim() !== "" : v !== null && v !== undefined && v !== false;
  });
}

/** A single link to a GIF or video file, or to the GIF services' media hosts. */
export function isLoneMediaLink(text: string, mediaHosts: readonly string[] = GIF_MEDIA_HOSTS): boolean {
  const t = text.trim();
  if (!/^https?:\/\/\S+$/i.test(t)) return false;
  let u: URL;
  try {
    u = new URL(t);
  } catch {
    return false;
  }
  return /\.(gif|gifv|mp4|webm)$/i.test(u.pathname) || hostMatches(u.hostname, mediaHosts);
}

/**
 * Whether the text gives way to what is drawn under it. Only while embeds are drawn: before
 * they arrive, or with them suppressed, the text is all there is.
 */
export function hidesText(content: string, opts: { embeds: readonly Embed[]; embedsShown: boolean; stickers: number }): boolean {
  if (!content.trim()) return false;
  const shown = opts.embedsShown ? opts.embeds : [];
  const rest = content.replace(URL_RE, "").trim();
  if (rest === "" && opts.stickers > 0) return true;
  if (shown.length === 0) return false;
  if (rest === "" && shown.some(isRichEmbed)) return true;
  return isLoneMediaLink(content);
}

// One emoji-presentation character (with its modifiers and selectors), up to two more joined by ZWJ.
const EMOJI_UNIT = "(?:\\p{Emoji_Presentation}|\\p{Extended_Pictographic}\\uFE0F|\\p{Regional_Indicator}{2}|[#*0-9]\\uFE0F?\\u20E3)[\\u{1F3FB}-\\u{1F3FF}\\uFE0F]*";
const ONE_EMOJI = new RegExp(`^${EMOJI_UNIT}(?:\\u200D${EMOJI_UNIT}){0,2}$`, "u");
const CUSTOM_EMOJI = /^<a?:[A-Za-z0-9_]+:[A-Za-z0-9]+>$/;

export function isLargeEmoji(content: string): boolean {
  const t = content.trim();
  return t !== "" && (ONE_EMOJI.test(t) || CUSTOM_EMOJI.test(t));
}

/** The hosts whose `/invite/<code>` links are this platform's invites. */
export type InviteHosts = { origins: readonly string[]; domain: string };

export function defaultInviteHosts(): InviteHosts {
  const origins = [APP_URL];
  if (typeof location !== "undefined" && /^https?:$/.test(location.protocol)) origins.push(location.origin);
  return { origins: origins.map((o) => o.replace(/\/+$/, "").toLowerCase()), domain: COOKIE_DOMAIN.toLowerCase() };
}

function inviteHost(u: URL, hosts: InviteHosts): boolean {
  const h = u.hostname.toLowerCase();
  if (hosts.origins.includes(u.origin.toLowerCase())) return true;
  if (h === "localhost" || h === "127.0.0.1") return true;
  return !!hosts.domain && (h === hosts.domain || h.endsWith(`.${hosts.domain}`));
}

// A link or a bare path; the code stops at the first character that cannot be part of one,
// so trailing ")", ".", "!" and the like fall away.
const INVITE_RE = /(?:(https?:\/\/[^\s/<>]+)|(?<![\w/.:-]))\/invite\/([A-Za-z0-9-]+)(?![A-Za-z0-9-])/gi;

/** The distinct invite codes in a text, in order. */
export function extractInvites(content: string, hosts: InviteHosts = defaultInviteHosts()): string[] {
  const out: string[] = [];
  for (const m of content.matchAll(INVITE_RE)) {
    const code = m[2];
    if (code.length < 2 || code.length > 32) continue;
    if (m[1]) {
      let u: URL;
      try {
        u = new URL(m[1]);
      } catch {
        continue;
      }
      if (!inviteHost(u, hosts)) continue;
    }
    if (!out.includes(code)) out.push(code);
  }
  return out;
}
