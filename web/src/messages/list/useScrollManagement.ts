// Scrolling of one conversation's list: loading pages at either end while keeping the text
// under the reader's eyes in place, following the bottom, and remembering the position.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { fetchNewerMessages, fetchOlderMessages, reportListPosition } from "../store/messageFetch";
import { getScrollPosition, saveScrollPosition } from "../store/messageActions";
import type { LoadingState } from "../store/views";
import type { ListItem } from "./types";

export const SENTINEL_MARGIN_PX = 200;
export const SCROLL_LOAD_PX = 300;
export const NEWER_SENTINEL_PX = 150;
export const LOAD_GUARD_RESET_MS = 4000;
export const AT_BOTTOM_PX = 30;
export const LEAVE_BOTTOM_PX = 100;
const SAVE_DELAY_MS = 150;
const NARROW_PX = 768;
const KEYBOARD_PX = 150;

/** An item and its offset from the top edge, taken when the list was scrolled to `top`. */
type Anchor = { key: string; offset: number; top: number };

/** Whether the list counts as at its end, with a wider band for leaving than for arriving. */
export function nextAtBottom(wasAtBottom: boolean, distance: number): boolean {
  return wasAtBottom ? distance <= LEAVE_BOTTOM_PX : distance < AT_BOTTOM_PX;
}

/** The item elements of the content, in order. */
const itemNodes = (content: HTMLElement): HTMLElement[] => Array.from(content.children) as HTMLElement[];

/** Index of the first item whose bottom lies below the top edge (binary search). */
function firstVisibleIndex(nodes: HTMLElement[], top: number): number {
  let lo = 0;
  let hi = nodes.length - 1;
  let found = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const n = nodes[mid];
    if (n.offsetTop + n.offsetHeight > top) {
      found = mid;
      hi = mid - 1;
    } else lo = mid + 1;
  }
  return found;
}

function firstVisible(scroller: HTMLElement, content: HTMLElement): Anchor | null {
  const nodes = itemNodes(content);
  const i = firstVisibleIndex(nodes, scroller.scrollTop);
  if (i < 0) return null;
  const n = nodes[i];
  return { key: n.dataset.itemKey ?? "", offset: n.offsetTop - scroller.scrollTop, top: scroller.scrollTop };
}

/**
 * The item at the middle of the view and its offset. It has been on screen, so it is drawn at
 * its real size; items cut by an edge may be drawn only now, as they come into view.
 */
function middleItem(scroller: HTMLElement, content: HTMLElement): Anchor | null {
  const nodes = itemNodes(content);
  const i = firstVisibleIndex(nodes, scroller.scrollTop + scroller.clientHeight / 2);
  const n = i >= 0 ? nodes[i] : nodes[nodes.length - 1];
  if (!n) return null;
  return { key: n.dataset.itemKey ?? "", offset: n.offsetTop - scroller.scrollTop, top: scroller.scrollTop };
}

/** The second group on screen (else the first, else the first visible item) and its offset. */
function loadAnchor(scroller: HTMLElement, content: HTMLElement): Anchor | null {
  const nodes = itemNodes(content);
  const start = firstVisibleIndex(nodes, scroller.scrollTop);
  if (start < 0) return null;
  const bottom = scroller.scrollTop + scroller.clientHeight;
  const groups: HTMLElement[] = [];
  for (let i = start; i < nodes.length && nodes[i].offsetTop < bottom && groups.length < 2; i++) {
    if (nodes[i].dataset.itemType === "group") groups.push(nodes[i]);
  }
  const n = groups[1] ?? groups[0] ?? nodes[start];
  return { key: n.dataset.itemKey ?? "", offset: n.offsetTop - scroller.scrollTop, top: scroller.scrollTop };
}

function nodeByKey(content: HTMLElement, key: string): HTMLElement | null {
  for (const n of itemNodes(content)) if (n.dataset.itemKey === key) return n;
  return null;
}

/**
 * Puts the anchor's item back at its offset, less what the reader scrolled since it was
 * taken (a scroll whose event has not run yet); false when the item is gone.
 */
function restoreAnchor(scroller: HTMLElement, content: HTMLElement, a: Anchor): boolean {
  const n = nodeByKey(content, a.key);
  if (!n) return false;
  const want = n.offsetTop - a.offset + (scroller.scrollTop - a.top);
  if (Math.abs(scroller.scrollTop - want) >= 0.5) scroller.scrollTop = want;
  return true;
}

const distanceToEnd = (el: HTMLElement): number => el.scrollHeight - el.scrollTop - el.clientHeight;

export type ScrollOptions = {
  scrollerRef: RefObject<HTMLDivElement | null>;
  contentRef: RefObject<HTMLDivElement | null>;
  conversationKey: string;
  items: ListItem[];
  messageCount: number;
  lastMessageId: string | null;
  loading: LoadingState;
  /** Where the list opens without a stored position: just below the unread divider. */
  hasDivider: boolean;
  onReachBottom?: () => void;
};

export function useScrollManagement(o: ScrollOptions) {
  const { scrollerRef, contentRef, conversationKey: key, items, loading } = o;
  const [isAtBottom, setIsAtBottom] = useState(true);
  const [arrivedWhileAway, setArrivedWhileAway] = useState(false);
  const atBottom = useRef(true);
  const snapshot = useRef<Anchor | null>(null);
  const pendingLoad = useRef<{ anchor: Anchor | null; height: number; top: number; dir: "older" | "newer" } | null>(null);
  const guard = useRef({ older: false, newer: false });
  // Until this time a smooth scroll to the end is running; scroll events on the way do not
  // count as leaving the bottom.
  const following = useRef(0);
  const isFollowing = () => Date.now() < following.current;
  // Until this time a jump's smooth scroll runs; corrections would stop it.
  const jumping = useRef(0);
  const restored = useRef(false);
  const lastSaved = useRef<ReturnType<typeof positionOf>>(null);
  const latest = useRef(o);
  latest.current = o;

  /** `reached` false: the list is placed there, the reader did not scroll there. */
  const setBottom = useCallback(
    (v: boolean, reached = true) => {
      if (atBottom.current === v) return;
      atBottom.current = v;
      setIsAtBottom(v);
      reportListPosition(key, v);
      if (v) {
        setArrivedWhileAway(false);
        if (reached) latest.current.onReachBottom?.();
      }
    },
    [key],
  );

  const positionOf = (el: HTMLElement | null, content: HTMLElement | null) => {
    if (!el || !content || !el.isConnected) return null;
    const a = firstVisible(el, content);
    return { scrollOffset: el.scrollTop, isAtBottom: atBottom.current, scrollSize: el.scrollHeight, anchorKey: a?.key ?? null, anchorOffset: a?.offset ?? null };
  };

  // The text under the eyes keeps its place through size changes and realtime changes.
  // After the position is restored, the item read last is held until the reader scrolls.
  const holding = useRef(false);
  const takeSnapshot = useCallback(() => {
    const el = scrollerRef.current;
    const content = contentRef.current;
    if (!el || !content) return;
    if (holding.current && snapshot.current) snapshot.current = { ...snapshot.current, top: el.scrollTop };
    else snapshot.current = middleItem(el, content);
  }, [scrollerRef, contentRef]);

  // --- Loading pages ---

  const load = useCallback(
    (dir: "older" | "newer") => {
      const { loading: l } = latest.current;
      const el = scrollerRef.current;
      const content = contentRef.current;
      if (!el || !content || !l.ready || guard.current[dir]) return;
      if (dir === "older" ? l.isLoadingOlder || !l.hasMore : l.isLoadingNewer || !l.hasNewer) return;
      guard.current[dir] = true;
      pendingLoad.current = { anchor: loadAnchor(el, content), height: el.scrollHeight, top: el.scrollTop, dir };
      void (dir === "older" ? fetchOlderMessages(key) : fetchNewerMessages(key)).then((r) => {
        if (!r.success && pendingLoad.current?.dir === dir) pendingLoad.current = null;
      });
    },
    [key, scrollerRef, contentRef],
  );

  useEffect(() => {
    const t = setInterval(() => (guard.current = { older: false, newer: false }), LOAD_GUARD_RESET_MS);
    return () => clearInterval(t);
  }, []);

  // --- Scroll events ---

  const saveTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const save = useCallback(() => {
    const p = positionOf(scrollerRef.current, contentRef.current);
    if (p) {
      lastSaved.current = p;
      saveScrollPosition(key, p);
    }
  }, [key, scrollerRef, contentRef]);

  const onScroll = useCallback(() => {
    const el = scrollerRef.current;
    const content = contentRef.current;
    if (!el || !content) return;
    // Items that are drawn only as they come into view may change size during this scroll;
    // the item read last keeps its place, moved only by the scroll itself.
    const prevSnap = snapshot.current;
    // A scroll of our own (the restore, a correction) keeps holding; the reader's ends it.
    if (holding.current && prevSnap && Math.abs(el.scrollTop - prevSnap.top) >= 1) holding.current = false;
    if (restored.current && prevSnap && !atBottom.current && !isFollowing() && Date.now() > jumping.current) restoreAnchor(el, content, prevSnap);
    const d = distanceToEnd(el);
    if (isFollowing()) {
      if (d < AT_BOTTOM_PX) following.current = 0;
    } else setBottom(nextAtBottom(atBottom.current, d));
    takeSnapshot();
    if (restored.current) {
      if (saveTimer.current) clearTimeout(saveTimer.current);
      saveTimer.current = setTimeout(save, SAVE_DELAY_MS);
    }
    if (el.scrollTop < SCROLL_LOAD_PX) load("older");
    if (d < SCROLL_LOAD_PX) load("newer");
  }, [scrollerRef, contentRef, setBottom, takeSnapshot, save, load]);

  const scrollToBottom = useCallback(
    (smooth = true) => {
      const el = scrollerRef.current;
      if (!el) return;
      if (smooth) {
        following.current = Date.now() + 1000;
        setBottom(true);
        el.scrollTo({ top: el.scrollHeight, behavior: "smooth" });
      } else {
        el.scrollTop = el.scrollHeight;
        setBottom(true);
      }
      if (keyboard.current.shown) setTimeout(() => document.querySelector<HTMLTextAreaElement>(".chat-input textarea")?.focus(), 150);
    },
    [scrollerRef, setBottom],
  );

  // --- Jumps: a row smoothly to the centre, set right once the groups on the way are drawn ---

  const centerOn = useCallback(
    (row: HTMLElement) => {
      const el = scrollerRef.current;
      if (!el) return;
      const offCentre = () => {
        const r = row.getBoundingClientRect();
        const s = el.getBoundingClientRect();
        return r.top - s.top - (s.height - r.height) / 2;
      };
      jumping.current = Date.now() + 3000;
      el.scrollTo({ top: el.scrollTop + offCentre(), behavior: "smooth" });
      let last = -1;
      const settle = () => {
        if (!row.isConnected || Date.now() > jumping.current) return void (jumping.current = 0);
        if (el.scrollTop !== last) {
          last = el.scrollTop;
          return void setTimeout(settle, 100);
        }
        const off = offCentre();
        if (Math.abs(off) > 1) el.scrollTop += off;
        jumping.current = 0;
        setBottom(nextAtBottom(atBottom.current, distanceToEnd(el)));
        takeSnapshot();
      };
      setTimeout(settle, 100);
    },
    [scrollerRef, setBottom, takeSnapshot],
  );

  // --- Sentinels ---

  const topSentinel = useRef<HTMLElement | null>(null);
  const bottomSentinel = useRef<HTMLElement | null>(null);
  const observer = useRef<IntersectionObserver | null>(null);
  useEffect(() => {
    const el = scrollerRef.current;
    if (!el || typeof IntersectionObserver === "undefined") return;
    const io = new IntersectionObserver(
      (entries) => {
        for (const e of entries) {
          if (!e.isIntersecting) continue;
          if (e.target === topSentinel.current) load("older");
          else if (e.target === bottomSentinel.current && distanceToEnd(el) < NEWER_SENTINEL_PX) load("newer");
        }
      },
      { root: el, rootMargin: `${SENTINEL_MARGIN_PX}px 0px` },
    );
    observer.current = io;
    for (const s of [topSentinel.current, bottomSentinel.current]) if (s) io.observe(s);
    return () => {
      io.disconnect();
      observer.current = null;
    };
  }, [scrollerRef, load]);

  const sentinelRef = (slot: RefObject<HTMLElement | null>) => (node: HTMLElement | null) => {
    if (slot.current === node) return;
    if (slot.current) observer.current?.unobserve(slot.current);
    slot.current = node;
    if (node) observer.current?.observe(node);
  };
  const topRef = useRef(sentinelRef(topSentinel)).current;
  const bottomRef = useRef(sentinelRef(bottomSentinel)).current;

  // --- Items changed ---

  const prev = useRef({ count: 0, last: null as string | null, ready: false });
  useLayoutEffect(() => {
    const el = scrollerRef.current;
    const content = contentRef.current;
    guard.current = { older: false, newer: false };
    if (!el || !content) return;
    const was = prev.current;
    prev.current = { count: o.messageCount, last: o.lastMessageId, ready: loading.ready };
    const pending = pendingLoad.current;
    const landed = pending && (pending.dir === "older" ? !loading.isLoadingOlder : !loading.isLoadingNewer);
    if (pending && landed) {
      pendingLoad.current = null;
      if (!(pending.anchor && restoreAnchor(el, content, pending.anchor)) && pending.dir === "older") {
        el.scrollTop = pending.top + (el.scrollHeight - pending.height);
      }
    } else if (restored.current) {
      const appended = o.lastMessageId !== was.last && o.messageCount > 0;
      if (atBottom.current && appended && !loading.hasNewer) scrollToBottom(true);
      else if (!atBottom.current && snapshot.current) restoreAnchor(el, content, snapshot.current);
      if (appended && !atBottom.current && was.ready && !loading.isLoadingOlder && !loading.isLoadingNewer && o.messageCount > was.count) {
        setArrivedWhileAway(true);
      }
    }
    if (restored.current && !isFollowing()) setBottom(nextAtBottom(atBottom.current, distanceToEnd(el)), false);
    takeSnapshot();
  }, [items]);

  // --- Opening position, once per mount ---

  useLayoutEffect(() => {
    const el = scrollerRef.current;
    const content = contentRef.current;
    if (restored.current || !el || !content || !loading.ready || o.messageCount === 0) return;
    restored.current = true;
    const stored = loading.hasNewer ? undefined : getScrollPosition(key);
    const toBottom = () => void (el.scrollTop = el.scrollHeight);
    if (stored && !stored.isAtBottom) {
      if (stored.anchorKey) {
        const anchor = { key: stored.anchorKey, offset: stored.anchorOffset ?? 0, top: el.scrollTop };
        if (restoreAnchor(el, content, anchor)) {
          // Until the reader scrolls, the item read last holds its place while the groups
          // around it are drawn at their real sizes.
          setBottom(false, false);
          reportListPosition(key, false);
          snapshot.current = { ...anchor, top: el.scrollTop };
          holding.current = true;
          return;
        }
        toBottom();
      } else {
        const beyond = stored.scrollOffset > el.scrollHeight - el.clientHeight;
        const changed = Math.abs(el.scrollHeight - stored.scrollSize) > stored.scrollSize / 2;
        if (beyond || changed) toBottom();
        else el.scrollTop = stored.scrollOffset;
      }
    } else if (!stored && o.hasDivider) {
      const divider = nodeByKey(content, "unread-divider");
      if (divider) el.scrollTop = divider.offsetTop;
      else toBottom();
    } else toBottom();
    setBottom(distanceToEnd(el) < AT_BOTTOM_PX, false);
    reportListPosition(key, atBottom.current);
    takeSnapshot();
  });

  // --- Size changes: images loading, groups coming into view, the pane resizing ---

  useEffect(() => {
    const el = scrollerRef.current;
    const content = contentRef.current;
    if (!el || !content || typeof ResizeObserver === "undefined") return;
    const ro = new ResizeObserver(() => {
      if (!restored.current) return;
      // A scroll whose event is still to come decides first whether the reader left the end.
      const s = snapshot.current;
      if (s && Math.abs(el.scrollTop - s.top) >= 1 && !isFollowing()) setBottom(nextAtBottom(atBottom.current, distanceToEnd(el)));
      if (atBottom.current) {
        if (isFollowing()) el.scrollTo({ top: el.scrollHeight, behavior: "smooth" });
        else el.scrollTop = el.scrollHeight;
      } else if (snapshot.current && Date.now() > jumping.current) {
        restoreAnchor(el, content, snapshot.current);
        // Groups drawn while a page is on its way move the text too: hold it now, and measure
        // the page's anchor again from here, so the landing does not count this move twice.
        const p = pendingLoad.current;
        if (p) pendingLoad.current = { ...p, anchor: loadAnchor(el, content), height: el.scrollHeight, top: el.scrollTop };
      }
      takeSnapshot();
    });
    ro.observe(content);
    ro.observe(el);
    return () => ro.disconnect();
  }, [scrollerRef, contentRef]);

  // --- The on-screen keyboard of narrow windows ---

  const keyboard = useRef({ base: 0, shown: false });
  useEffect(() => {
    const vv = window.visualViewport;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const measure = () => {
      const h = vv?.height ?? window.innerHeight;
      if (window.innerWidth >= NARROW_PX) {
        keyboard.current = { base: 0, shown: false };
        return;
      }
      if (!keyboard.current.base) keyboard.current.base = h;
      keyboard.current.shown = h < keyboard.current.base - KEYBOARD_PX;
    };
    const onResize = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(measure, 100);
    };
    measure();
    window.addEventListener("resize", onResize);
    vv?.addEventListener("resize", onResize);
    return () => {
      if (timer) clearTimeout(timer);
      window.removeEventListener("resize", onResize);
      vv?.removeEventListener("resize", onResize);
    };
  }, []);

  // --- Leaving: the position is kept for the conversation ---

  useLayoutEffect(() => {
    const el = scrollerRef.current;
    const content = contentRef.current;
    return () => {
      if (saveTimer.current) clearTimeout(saveTimer.current);
      const p = positionOf(el, content) ?? lastSaved.current;
      if (p && restored.current) saveScrollPosition(key, p);
      reportListPosition(key, null);
    };
  }, [key]);

  const clearArrivals = useCallback(() => setArrivedWhileAway(false), []);
  return { isAtBottom, arrivedWhileAway, clearArrivals, onScroll, scrollToBottom, centerOn, topSentinelRef: topRef, bottomSentinelRef: bottomRef };
}
