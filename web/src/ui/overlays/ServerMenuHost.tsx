// The frame of the server menu the rail asks for: at the pointer, 220 px wide, back inside
// the window; its items come from the rail's owner.
import { useCallback, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { placeMenu } from "./menuPlacement";
import { useMenuDismiss } from "./ContextMenu";
import "./overlays.css";

export const SERVER_MENU_WIDTH = 220;

type ServerMenuState = { serverId: string | null; x: number; y: number };
export const serverMenuStore = createStore<ServerMenuState>()(() => ({ serverId: null, x: 0, y: 0 }));

export const openServerMenu = (serverId: string, x: number, y: number) => serverMenuStore.setState({ serverId, x, y });
export const closeServerMenu = () => serverMenuStore.setState({ serverId: null });

export function ServerMenuHost({ items }: { items: (serverId: string, close: () => void) => ReactNode }) {
  const { serverId, x, y } = useStore(serverMenuStore);
  const ref = useRef<HTMLDivElement>(null);
  const [height, setHeight] = useState(0);
  const close = useCallback(() => closeServerMenu(), []);
  useMenuDismiss(ref, serverId !== null, close, false);
  useLayoutEffect(() => {
    if (serverId !== null) setHeight(ref.current?.offsetHeight ?? 0);
  }, [serverId]);
  if (serverId === null) return null;
  const { left, top } = placeMenu(x, y, { width: SERVER_MENU_WIDTH, height });
  return (
    <div ref={ref} className="context-menu server-menu" role="menu" style={{ left, top, width: SERVER_MENU_WIDTH }}>
      {items(serverId, close)}
    </div>
  );
}
