// A picture that gives way to its fallback when there is none or it fails to load, so a
// broken address never shows the engine's broken-image mark.
import { useState, type ReactNode } from "react";

type Props = { src: string | null | undefined; fallback: ReactNode; className?: string; alt?: string; title?: string; tip?: string };

export function FallbackPicture({ src, fallback, className, alt = "", title, tip }: Props) {
  const [failed, setFailed] = useState<string | null>(null);
  if (!src || failed === src) return <>{fallback}</>;
  return <img className={className} src={src} alt={alt} title={title} data-tip={tip} draggable={false} onError={() => setFailed(src)} />;
}
