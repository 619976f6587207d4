// The servers that are not on the rail: searchable, each openable or pinned back.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { useAuthState } from "../../core/session/authState";
import { callAdapter } from "../../calls";
import { useServerStore } from "../serverStoreState";
import type { Server } from "../types";
import { capped } from "./badges";
import { railState, saveRail } from "./railState";
import { initials } from "./ServerList";
import { EmojiText } from "../../ui/emoji";

const NARROW = 768;

export function ServerDrawer({ anchor, ids, unreadOf, onOpen, onClose }: { anchor: HTMLElement | null; ids: readonly string[]; unreadOf: (id: string) => number; onOpen: (s: Server) => void; onClose: () => void }) {
  const { t } = useLingui();
  const ref = useRef<HTMLDivElement>(null);
  const me = useAuthState((s) => s.user?.id ?? null);
  const servers = useServerStore((s) => s.servers);
  const [query, setQuery] = useState("");
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);
  const narrow = window.innerWidth < NARROW;
  // A press on the drawer button is the button's own toggle, not an outside click.
  const dismiss = useCallback(() => onClose(), [onClose]);
  useEffect(() => {
    const outside = (e: Event) => {
      const target = e.target as Node;
      if (ref.current?.contains(target) || anchor?.contains(target)) return;
      dismiss();
    };
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && dismiss();
    document.addEventListener("mousedown", outside, true);
    document.addEventListener("touchstart", outside, true);
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("mousedown", outside, true);
      document.removeEventListener("touchstart", outside, true);
      document.removeEventListener("keydown", onKey, true);
    };
  }, [anchor, dismiss]);
  useLayoutEffect(() => {
    if (narrow || !anchor) return;
    const r = anchor.getBoundingClientRect();
    const h = ref.current?.offsetHeight ?? 0;
    setPos({ left: r.right + 8, top: Math.max(8, Math.min(r.top, window.innerHeight - h - 8)) });
  }, [anchor, narrow, ids.length]);

  const q = query.trim().toLowerCase();
  const rows = ids.map((id) => servers.find((s) => s.id === id)).filter((s): s is Server => !!s && (!q || (s.name ?? "").toLowerCase().includes(q)));
  const pin = (id: string) => {
    const now = railState.getState();
    saveRail({ pinned: [id, ...now.rail.filter((x) => x !== id)] });
    onClose();
  };

  return (
    <div ref={ref} className={`server-drawer${narrow ? " server-drawer-sheet" : ""}`} role="dialog" aria-label={t`More Servers (${ids.length})`} style={narrow ? undefined : { left: pos?.left ?? 80, top: pos?.top ?? 80 }}>
      <div className="server-drawer-head">
        <strong>{t`More Servers (${ids.length})`}</strong>
        <span className="server-drawer-hint">{t`Drag to sidebar to pin`}</span>
      </div>
      <input className="server-drawer-search" type="search" value={query} placeholder={t`Search servers...`} onChange={(e) => setQuery(e.target.value)} autoFocus />
      <ul className="server-drawer-list">
        {rows.map((s) => {
          const unread = unreadOf(s.id);
          const voice = callAdapter.voiceCount(s.id);
          return (
            <li
              key={s.id}
              className="server-drawer-row"
              data-server-id={s.id}
              draggable
              onDragStart={(e) => {
                e.dataTransfer.setData("application/json", JSON.stringify({ fromDrawer: true, serverId: s.id }));
                e.dataTransfer.setData("text/plain", s.id);
                e.dataTransfer.effectAllowed = "move";
              }}
            >
              <button type="button" className="server-drawer-open" onClick={() => onOpen(s)}>
                {s.icon ? <img src={s.icon} alt="" /> : <span className="rail-initials">{initials(s.name ?? "")}</span>}
                <span className="server-drawer-name"><EmojiText text={s.name} /></span>
                {me && s.ownerId === me && <span className="rail-owner" aria-label={t`Owner`} />}
                {voice > 0 && <span className="rail-voice">{capped(voice, 9)}</span>}
                {unread > 0 && <span className="rail-badge">{capped(unread, 99)}</span>}
              </button>
              <button type="button" className="server-drawer-pin" onClick={() => pin(s.id)}>
                {narrow ? t`Move to sidebar` : t`Pin to sidebar`}
              </button>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
