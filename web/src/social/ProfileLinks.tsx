// A profile's social links: web addresses open in a new window without opener or referrer,
// anything else shows as text.
import { useLingui } from "@lingui/react/macro";
import { safeLinkUrl } from "./profileLook";
import { CheckIcon } from "../ui/icons";

export type ProfileLink = { url?: unknown; displayName?: unknown; verified?: unknown };

const text = (v: unknown) => (typeof v === "string" ? v : "");

export function ProfileLinks({ links, className }: { links: readonly ProfileLink[]; className?: string }) {
  const { t } = useLingui();
  return (
    <ul className={className}>
      {links.map((l, i) => {
        const href = safeLinkUrl(l.url);
        const label = text(l.displayName) || text(l.url);
        return (
          <li key={i}>
            {href ? (
              <a href={href} target="_blank" rel="noopener noreferrer" referrerPolicy="no-referrer">
                {label}
              </a>
            ) : (
              <span>{label}</span>
            )}
            {l.verified === true && (
              <span role="img" aria-label={t`Verified`}>
                {" "}
                <CheckIcon />
              </span>
            )}
          </li>
        );
      })}
    </ul>
  );
}
