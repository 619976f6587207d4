// Forwarding a message: pick one of the user's servers, then one of its text channels.
import { useMemo, useState } from "react";
import { Plural, useLingui } from "@lingui/react/macro";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { Modal, showErrorToast, showToast } from "../../ui/dialogs";
import type { HostedModalProps } from "../../ui/overlays";
import { navigateTo } from "../navigation";
import { useServerStore } from "../serverStoreState";
import type { Channel, Server } from "../types";
import "./channelDialogs.css";

export type ForwardDialogProps = { messageId: string; channelId: string };

const byName = (q: string) => {
  const needle = q.trim().toLocaleLowerCase();
  return (name: string | undefined) => !needle || (name ?? "").toLocaleLowerCase().includes(needle);
};

export const textChannelsOf = (list: readonly Channel[] | undefined): Channel[] =>
  (list ?? []).filter((c) => c.type === "text").sort((a, b) => (a.position ?? 0) - (b.position ?? 0));

/** Sends the forward; resolves to the new message's id when the platform names it. */
export async function forwardMessage(source: { channelId: string; messageId: string }, target: { serverId: string; channelId: string }): Promise<string | null> {
  const answer = await apiFetch<Record<string, unknown> | null>(API_ENDPOINTS.MESSAGE_FORWARD(source.channelId, source.messageId), {
    method: "POST",
    body: { targetChannelId: target.channelId, serverId: target.serverId },
  });
  const nested = answer?.message && typeof answer.message === "object" ? (answer.message as Record<string, unknown>) : null;
  const id = answer?.id ?? nested?.id;
  return typeof id === "string" || typeof id === "number" ? String(id) : null;
}

export function ForwardDialog({ isOpen, onClose, messageId, channelId }: ForwardDialogProps & HostedModalProps) {
  const { t } = useLingui();
  const servers = useServerStore((s) => s.servers);
  const serverChannels = useServerStore((s) => s.serverChannels);
  const [server, setServer] = useState<Server | null>(null);
  const [query, setQuery] = useState("");
  const [busy, setBusy] = useState(false);

  const shownServers = useMemo(() => servers.filter((s) => byName(query)(s.name)), [servers, query]);
  const shownChannels = useMemo(() => (server ? textChannelsOf(serverChannels[server.id]).filter((c) => byName(query)(c.name)) : []), [server, serverChannels, query]);

  const pick = (s: Server) => {
    setServer(s);
    setQuery("");
  };
  const back = () => {
    setServer(null);
    setQuery("");
  };
  const send = async (target: Channel) => {
    if (busy || !server) return;
    if (target.id === channelId) return showErrorToast(t`Can't forward to the same channel`);
    setBusy(true);
    try {
      const newId = await forwardMessage({ channelId, messageId }, { serverId: server.id, channelId: target.id });
      showToast(t`Message forwarded`);
      onClose();
      const path = `/servers/${encodeURIComponent(server.id)}/channels/${encodeURIComponent(target.id)}`;
      navigateTo(newId ? `${path}?msg=${encodeURIComponent(newId)}` : path);
    } catch {
      showErrorToast(t`Couldn't forward that message`);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal isOpen={isOpen} onClose={onClose} dismissable={!busy} title={t`Forward message`} subtitle={server ? t`Pick a channel` : t`Pick where it goes`} size="sm">
      <div className="forward-dialog" aria-busy={busy}>
        {server && (
          <button type="button" className="forward-back" disabled={busy} onClick={back}>
            {t`Back to servers`}
          </button>
        )}
        <input
          className="prompt-input forward-search"
          value={query}
          placeholder={server ? t`Search channels` : t`Search servers`}
          aria-label={server ? t`Search channels` : t`Search servers`}
          autoFocus
          onChange={(e) => setQuery(e.target.value)}
        />
        <ul className="forward-list">
          {server
            ? shownChannels.map((c) => (
                <li key={c.id}>
                  <button type="button" className="forward-row" data-channel-id={c.id} disabled={busy} onClick={() => void send(c)}>
                    <span className="forward-row-name">#{c.name}</span>
                    {c.id === channelId && <span className="forward-current">{t`CURRENT`}</span>}
                  </button>
                </li>
              ))
            : shownServers.map((s) => {
                const count = textChannelsOf(serverChannels[s.id]).length;
                return (
                  <li key={s.id}>
                    <button type="button" className="forward-row" data-server-id={s.id} disabled={busy} onClick={() => pick(s)}>
                      <span className="forward-row-name">{s.name}</span>
                      <span className="forward-row-meta"><Plural value={count} one="# text channel" other="# text channels" /></span>
                    </button>
                  </li>
                );
              })}
        </ul>
        {(server ? shownChannels : shownServers).length === 0 && <div className="forward-empty">{server ? t`No channels match that.` : t`No servers match that.`}</div>}
      </div>
    </Modal>
  );
}
