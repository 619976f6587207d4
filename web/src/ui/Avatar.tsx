// A round picture with an optional status dot; the dot's colour is one of the theme's
// status variables.
import { useState, type ReactNode } from "react";
import "./avatar.css";

export const AVATAR_SIZES = {
  "2xs": { px: 20, dot: 8 },
  xs: { px: 28, dot: 8 },
  sm: { px: 32, dot: 10 },
  md: { px: 40, dot: 10 },
  lg: { px: 48, dot: 12 },
  xl: { px: 56, dot: 12 },
} as const;

export type AvatarSize = keyof typeof AVATAR_SIZES;
export type DotStatus = "online" | "idle" | "dnd" | "offline";

type Props = {
  src: string | null;
  /** Shown when there is no picture or it fails to load. */
  fallback: string;
  size?: AvatarSize;
  alt?: string;
  status?: DotStatus | null;
  statusLabel?: string;
  children?: ReactNode;
};

export function Avatar({ src, fallback, size = "md", alt = "", status, statusLabel, children }: Props) {
  const [failed, setFailed] = useState<string | null>(null);
  const { px, dot } = AVATAR_SIZES[size];
  const url = src && failed !== src ? src : fallback;
  return (
    <span className="ui-avatar" data-size={size} style={{ width: px, height: px }}>
      <img className="ui-avatar-img" src={url} alt={alt} width={px} height={px} draggable={false} onError={() => src && setFailed(src)} />
      {status ? (
        <span className="ui-avatar-dot" data-status={status} role="img" aria-label={statusLabel} title={statusLabel} style={{ width: dot, height: dot }} />
      ) : null}
      {children}
    </span>
  );
}
