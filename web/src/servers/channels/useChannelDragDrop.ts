// Dragging in the channel list: managers move channels and categories; anyone may drag a
// text-like row out to a workspace pane; a voice participant dropped on a voice row moves.
import { useCallback, useEffect, useMemo, useState, type DragEvent } from "react";
import { t } from "@lingui/core/macro";
import { showToast } from "../../ui/dialogs";
import { getServerChannels } from "../channelActions";
import { isVoiceType, uncategorizedId, type Category, type Channel } from "../types";
import {
  CHANNEL_DRAG_TYPE,
  PARTICIPANT_DRAG_TYPE,
  channelDropPosition,
  isTextLike,
  readParticipantDrop,
  reorderCategories,
  type ChannelGroup,
  type KnownWorld,
} from "./channelListModel";
import { channelListHooks } from "./listHooks";
import { moveMember, reorderChannel, saveCategoryOrder } from "./listActions";

type Dragging = { kind: "channel"; channelId: string; groupId: string; name: string } | { kind: "category"; categoryId: string; name: string };
export type DropMark = { id: string; where: "before" | "after" | "inside" };

const where = (e: DragEvent<HTMLElement>): "before" | "after" => {
  const r = e.currentTarget.getBoundingClientRect();
  return e.clientY < r.top + r.height / 2 ? "before" : "after";
};

export const knownWorld: KnownWorld = {
  channel: (serverId, channelId) => getServerChannels(serverId).find((c) => c.id === channelId) ?? null,
  participant: (serverId, channelId, userId) => channelListHooks.voicePeople(serverId, channelId).some((p) => p.userId === userId),
};

function setDragLabel(e: DragEvent<HTMLElement>, label: string): void {
  const el = document.createElement("div");
  el.className = "channel-drag-label";
  el.textContent = label;
  document.body.appendChild(el);
  try {
    e.dataTransfer.setDragImage(el, 0, 0);
  } catch {
    /* the default image will do */
  }
  setTimeout(() => el.remove(), 0);
}

export function useChannelDragDrop({ serverId, groups, categories, canManage }: { serverId: string; groups: ChannelGroup[]; categories: Category[]; canManage: boolean }) {
  const [dragging, setDragging] = useState<Dragging | null>(null);
  const [mark, setMark] = useState<DropMark | null>(null);

  const clear = useCallback(() => {
    setDragging(null);
    setMark(null);
  }, []);
  useEffect(() => {
    window.addEventListener("channelDragClear", clear);
    return () => window.removeEventListener("channelDragClear", clear);
  }, [clear]);

  const groupOf = useMemo(() => {
    const m = new Map<string, ChannelGroup>();
    for (const g of groups) m.set(g.id, g);
    return m;
  }, [groups]);

  const onRowDragStart = useCallback(
    (e: DragEvent<HTMLElement>, channel: Channel, groupId: string) => {
      const textLike = isTextLike(channel.type);
      if (!canManage && !textLike) {
        e.preventDefault();
        return;
      }
      if (textLike) {
        e.dataTransfer.setData(CHANNEL_DRAG_TYPE, JSON.stringify({ serverId, channelId: channel.id }));
        setDragLabel(e, `#${channel.name ?? ""}`);
      }
      e.dataTransfer.effectAllowed = canManage ? "copyMove" : "copy";
      if (canManage) setDragging({ kind: "channel", channelId: channel.id, groupId, name: channel.name ?? "" });
    },
    [canManage, serverId],
  );

  const onRowDragOver = useCallback(
    (e: DragEvent<HTMLElement>, channel: Channel) => {
      const participant = isVoiceType(channel.type) && e.dataTransfer.types.includes(PARTICIPANT_DRAG_TYPE);
      if (participant) {
        e.preventDefault();
        e.dataTransfer.dropEffect = "move";
        setMark((m) => (m?.id === channel.id && m.where === "inside" ? m : { id: channel.id, where: "inside" }));
        return;
      }
      if (dragging?.kind !== "channel" || dragging.channelId === channel.id) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = "move";
      const w = where(e);
      setMark((m) => (m?.id === channel.id && m.where === w ? m : { id: channel.id, where: w }));
    },
    [dragging],
  );

  const onRowDrop = useCallback(
    async (e: DragEvent<HTMLElement>, channel: Channel, groupId: string) => {
      e.preventDefault();
      const w = where(e);
      setMark(null);
      if (isVoiceType(channel.type) && e.dataTransfer.types.includes(PARTICIPANT_DRAG_TYPE)) {
        let raw: string | null = null;
        try {
          raw = e.dataTransfer.getData(PARTICIPANT_DRAG_TYPE);
        } catch {
          raw = null;
        }
        const drop = readParticipantDrop(raw, serverId, knownWorld);
        if (!drop || drop.sourceChannelId === channel.id) return;
        const res = await moveMember(serverId, drop.userId, drop.sourceChannelId, channel.id);
        const to = channel.name ?? "";
        const who = drop.userName;
        showToast(res.success ? t`Moved ${who} to ${to}` : res.error || t`Failed to move member`, res.success ? "success" : "error");
        return;
      }
      const d = dragging;
      if (d?.kind !== "channel" || d.channelId === channel.id || !canManage) return;
      const group = groupOf.get(groupId);
      if (!group) return;
      const newPosition = channelDropPosition(group.channels, d.channelId, channel.id, w);
      const draggedName = d.name;
      const res = await reorderChannel(serverId, d.channelId, groupId, newPosition);
      if (res.success) showToast(d.groupId === groupId ? t`"${draggedName}" moved within category` : t`"${draggedName}" moved`);
      else {
        const why = res.error ?? "";
        showToast(t`Error reordering channel: ${why}`, "error");
        clear();
      }
    },
    [canManage, clear, dragging, groupOf, serverId],
  );

  const onHeaderDragStart = useCallback(
    (e: DragEvent<HTMLElement>, group: ChannelGroup) => {
      if (!canManage || !group.category) {
        e.preventDefault();
        return;
      }
      e.dataTransfer.effectAllowed = "move";
      e.dataTransfer.setData("text/plain", group.name);
      setDragging({ kind: "category", categoryId: group.id, name: group.name });
    },
    [canManage],
  );

  const onHeaderDragOver = useCallback(
    (e: DragEvent<HTMLElement>, group: ChannelGroup) => {
      if (!dragging || !canManage) return;
      if (dragging.kind === "category" && (!group.category || group.id === dragging.categoryId)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = "move";
      const w = dragging.kind === "channel" ? "inside" : where(e);
      setMark((m) => (m?.id === group.id && m.where === w ? m : { id: group.id, where: w }));
    },
    [canManage, dragging],
  );

  const onHeaderDrop = useCallback(
    async (e: DragEvent<HTMLElement>, group: ChannelGroup) => {
      e.preventDefault();
      const w = where(e);
      setMark(null);
      const d = dragging;
      if (!d || !canManage) return;
      if (d.kind === "channel") {
        const name = d.name;
        const dest = group.id === uncategorizedId(serverId) ? t`Uncategorized` : t`category`;
        const res = await reorderChannel(serverId, d.channelId, group.id, 0);
        if (res.success) showToast(t`"${name}" moved to ${dest}`);
        else {
          const why = res.error ?? "";
          showToast(t`Error moving channel: ${why}`, "error");
          clear();
        }
        return;
      }
      const ordered = reorderCategories(categories, d.categoryId, group.id, w);
      setDragging(null);
      if (!ordered) return;
      const draggedName = d.name;
      const res = await saveCategoryOrder(serverId, ordered);
      if (res.success) showToast(t`"${draggedName}" category reordered`);
      else {
        const why = res.error ?? "";
        showToast(t`Error reordering category: ${why}`, "error");
      }
    },
    [canManage, categories, clear, dragging, serverId],
  );

  // A drag that ends without a drop leaves nothing marked; a dropped channel waits for its echo.
  const onDragEnd = useCallback((e: DragEvent<HTMLElement>) => {
    setMark(null);
    if (e.dataTransfer.dropEffect === "none") setDragging(null);
  }, []);

  return { dragging, mark, onRowDragStart, onRowDragOver, onRowDrop, onHeaderDragStart, onHeaderDragOver, onHeaderDrop, onDragEnd, clear };
}
