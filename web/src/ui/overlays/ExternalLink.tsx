import type { ReactNode } from "react";
import { confirmExternalLink, openOutside } from "./externalLink";

/** A link that leaves the client: a click passes the link check, then opens in a new window. */
export function ExternalLink({ href, className, children }: { href: string; className?: string; children: ReactNode }) {
  return (
    <a
      href={href}
      className={className}
      target="_blank"
      rel="noopener noreferrer"
      onClick={(e) => {
        e.preventDefault();
        if (confirmExternalLink(href)) openOutside(href);
      }}
    >
      {children}
    </a>
  );
}
