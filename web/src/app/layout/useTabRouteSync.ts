// Keeps the active tab in step with the route. A route the strip itself opened after
// changing the active tab is left alone: the tab is already right.
import { useEffect } from "react";
import { useLocation } from "react-router";
import { syncTabsToRoute } from "./tabStore";

let expected: string | null = null;

/** The strip is about to open this route for the tab it just activated. */
export function expectTabRoute(route: string): void {
  // No navigation follows when the route is already open, so nothing is expected then.
  expected = route === window.location.pathname ? null : route;
}

export function routeChanged(pathname: string): void {
  const skip = expected !== null && expected === pathname;
  expected = null;
  if (!skip) syncTabsToRoute(pathname);
}

export function useTabRouteSync(): void {
  const { pathname } = useLocation();
  useEffect(() => routeChanged(pathname), [pathname]);
}
