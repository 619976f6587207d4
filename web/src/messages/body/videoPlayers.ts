// Embeddable players: a frame's address is built from the video id read out of the link,
// on the player's own fixed host, never from the link itself.
import { VIDEO_PLAYER_HOSTS } from "../../core/config";
import { hostMatches } from "./urls";

export type PlayerLink = { player: "youtube" | "vimeo" | "twitch"; id: string };

const YT_ID = /^[A-Za-z0-9_-]{11}$/;
const SLUG = /^[A-Za-z0-9_-]{1,100}$/;

export function parsePlayerLink(raw: string, hosts = VIDEO_PLAYER_HOSTS): PlayerLink | null {
  let u: URL;
  try {
    u = new URL(raw);
  } catch {
    return null;
  }
  if (u.protocol !== "https:" && u.protocol !== "http:") return null;
  const parts = u.pathname.split("/").filter(Boolean);
  if (hostMatches(u.hostname, hosts.youtube)) {
    const id = u.hostname.toLowerCase() === "youtu.be" ? parts[0] : parts[0] === "watch" ? u.searchParams.get("v") : ["embed", "shorts", "live", "v"].includes(parts[0]) ? parts[1] : null;
    return id && YT_ID.test(id) ? { player: "youtube", id } : null;
  }
  if (hostMatches(u.hostname, hosts.vimeo)) {
    const id = parts.find((p) => /^\d{1,12}$/.test(p));
    return id ? { player: "vimeo", id } : null;
  }
  if (hostMatches(u.hostname, hosts.twitch)) {
    const id = u.hostname.toLowerCase() === "clips.twitch.tv" ? (parts[0] === "embed" ? u.searchParams.get("clip") : parts[0]) : parts[1] === "clip" ? parts[2] : null;
    return id && SLUG.test(id) ? { player: "twitch", id } : null;
  }
  return null;
}

export function playerFrameUrl(link: PlayerLink, parentHost: string): string {
  const id = encodeURIComponent(link.id);
  if (link.player === "youtube") return `https://www.youtube.com/embed/${id}?autoplay=1`;
  if (link.player === "vimeo") return `https://player.vimeo.com/video/${id}?autoplay=1`;
  return `https://clips.twitch.tv/embed?clip=${id}&parent=${encodeURIComponent(parentHost || "localhost")}&autoplay=true`;
}

export const PLAYER_SANDBOX = "allow-scripts allow-same-origin allow-presentation";
