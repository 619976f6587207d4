// The webhooks of one channel. A webhook's address lets anyone post as it, so it is never
// drawn (screens get shared) nor logged; it leaves only through "Copy webhook URL".
import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Modal, openConfirmDialog, openPromptDialog, showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { openModal, type HostedModalProps } from "../../ui/overlays";
import { createWebhook, deleteWebhook, listWebhooks, renameWebhook, type Webhook } from "./manageApi";
import "./manage.css";

export const WEBHOOK_NAME_MAX = 80;

const webhooksKey = (serverId: string) => ["webhooks", serverId] as const;

export function openWebhooks(serverId: string, channelId: string): void {
  openModal(WebhooksDialog, { serverId, channelId });
}

export function WebhooksDialog({ isOpen, onClose, serverId, channelId }: HostedModalProps & { serverId: string; channelId: string }) {
  const { t } = useLingui();
  const client = useQueryClient();
  const query = useQuery({ queryKey: webhooksKey(serverId), queryFn: () => listWebhooks(serverId), staleTime: 0, retry: false });
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  const mine = (query.data ?? []).filter((w) => w.channelId === channelId);
  const update = (fn: (list: Webhook[]) => Webhook[]) => client.setQueryData<Webhook[]>(webhooksKey(serverId), (old) => fn(old ?? []));

  const create = async () => {
    const wanted = name.trim();
    if (!wanted || busy) return;
    setBusy(true);
    try {
      const made = await createWebhook(serverId, channelId, wanted);
      if (made) update((list) => [...list.filter((w) => w.id !== made.id), made]);
      else await client.invalidateQueries({ queryKey: webhooksKey(serverId) });
      setName("");
      showSuccessToast(t`Webhook created`);
    } catch {
      showErrorToast(t`Failed to create webhook`);
    } finally {
      setBusy(false);
    }
  };

  const copy = async (hook: Webhook) => {
    try {
      if (!hook.url || !navigator.clipboard) throw new Error("no clipboard");
      await navigator.clipboard.writeText(hook.url);
      showSuccessToast(t`Webhook URL copied`);
    } catch {
      showErrorToast(t`Could not copy the URL`);
    }
  };

  const rename = async (hook: Webhook) => {
    const answer = await openPromptDialog({
      title: t`Rename webhook`,
      initialValue: hook.name,
      allowEmpty: true,
      maxLength: WEBHOOK_NAME_MAX,
      confirmLabel: t`Save`,
    });
    const next = answer?.trim();
    // An empty name keeps the old one.
    if (!next || next === hook.name) return;
    try {
      await renameWebhook(serverId, hook.id, next);
      update((list) => list.map((w) => (w.id === hook.id ? { ...w, name: next } : w)));
      showSuccessToast(t`Webhook updated`);
    } catch {
      showErrorToast(t`Failed to update webhook`);
    }
  };

  const remove = async (hook: Webhook) => {
    const hookName = hook.name;
    const ok = await openConfirmDialog({
      title: t`Delete webhook`,
      body: t`${hookName} will stop posting immediately. This can't be undone.`,
      confirmLabel: t`Delete`,
      destructive: true,
    });
    if (!ok) return;
    try {
      await deleteWebhook(serverId, hook.id);
      update((list) => list.filter((w) => w.id !== hook.id));
      showSuccessToast(t`Webhook deleted`);
    } catch {
      showErrorToast(t`Failed to delete webhook`);
    }
  };

  return (
    <Modal isOpen={isOpen} onClose={onClose} size="md" className="webhooks-dialog" title={t`Webhooks`} subtitle={t`In this channel`}>
      {query.isError ? (
        <p className="manage-error" role="alert">
          {t`Failed to load webhooks`}
        </p>
      ) : query.isPending ? (
        <p className="manage-muted">{t`Loading…`}</p>
      ) : mine.length === 0 ? (
        <div className="manage-empty">
          <p>{t`No webhooks here yet.`}</p>
          <p className="manage-muted">{t`A webhook lets another service post into this channel.`}</p>
        </div>
      ) : (
        <ul className="webhook-list">
          {mine.map((hook) => (
            <li key={hook.id} className="webhook-row" data-webhook-id={hook.id}>
              <span className="webhook-name">{hook.name}</span>
              <div className="webhook-actions">
                <button type="button" className="button" onClick={() => void copy(hook)}>
                  {t`Copy webhook URL`}
                </button>
                <button type="button" className="button" onClick={() => void rename(hook)}>
                  {t`Rename webhook`}
                </button>
                <button type="button" className="button button-danger" onClick={() => void remove(hook)}>
                  {t`Delete webhook`}
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
      <form
        className="webhook-new"
        onSubmit={(e) => {
          e.preventDefault();
          void create();
        }}
      >
        <label className="manage-label" htmlFor="webhook-new-name">
          {t`New webhook`}
        </label>
        <div className="webhook-new-row">
          <input
            id="webhook-new-name"
            className="manage-input"
            placeholder={t`Build Bot`}
            maxLength={WEBHOOK_NAME_MAX}
            value={name}
            disabled={busy}
            onChange={(e) => setName(e.target.value.slice(0, WEBHOOK_NAME_MAX))}
          />
          <button type="submit" className="button button-primary" disabled={busy || !name.trim()}>
            {t`Create`}
          </button>
        </div>
      </form>
    </Modal>
  );
}
