import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { ExternalLink } from "../../ui/overlays";

/** An image written in the text; following it leaves through the link check. */
export function ImageView({ src, alt }: { src: string; alt: string }) {
  const { t } = useLingui();
  const [failed, setFailed] = useState(false);
  if (failed) return <span className="markup-image-failed">{alt || t`Image unavailable`}</span>;
  return (
    <ExternalLink href={src} className="markup-image-link">
      <img className="markup-image" src={src} alt={alt} loading="lazy" referrerPolicy="no-referrer" onError={() => setFailed(true)} />
    </ExternalLink>
  );
}
