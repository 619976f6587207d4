// Create a server, or join one by an invite link or code.
import { useState } from "react";
import { useNavigate } from "react-router";
import { Trans, useLingui } from "@lingui/react/macro";
import { Modal, showToast } from "../../ui/dialogs";
import type { HostedModalProps } from "../../ui/overlays";
import { createServer } from "../serverActions";
import { formatJoinError, inviteCodeFrom } from "../invite/inviteCodes";
import { joinAndScreen } from "../invite/joining";
import "./serverModal.css";

type Tab = "create" | "join";

export function ServerModal({ isOpen, onClose, initialTab = "create" }: HostedModalProps & { initialTab?: Tab }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const [tab, setTab] = useState<Tab>(initialTab);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [type, setType] = useState<"public" | "private">("public");
  const [invite, setInvite] = useState("");

  const create = async () => {
    const n = name.trim();
    if (!n || n.length > 100 || description.length > 500) return;
    setBusy(true);
    setError(null);
    const r = await createServer({ name: n, description: description.trim(), type });
    setBusy(false);
    if (r.success) onClose();
    else setError(r.error || t`Failed to create server`);
  };

  const join = async () => {
    const code = inviteCodeFrom(invite);
    if (!code) return;
    setBusy(true);
    setError(null);
    try {
      const r = await joinAndScreen(code, false);
      if (!r.success) {
        setError("cause" in r && r.cause !== undefined ? formatJoinError(r.cause, t`An unexpected error occurred`) : r.error || t`Couldn't join that server`);
        return;
      }
      showToast(t`You've joined the server`, "success");
      onClose();
      void navigate(`/servers/${encodeURIComponent(r.serverId)}`);
    } catch (e) {
      setError(formatJoinError(e, t`An unexpected error occurred`));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal isOpen={isOpen} onClose={onClose} dismissable={!busy} title={tab === "create" ? t`Create a server` : t`Join a server`} size="sm" className="server-modal">
      <div className="server-modal-tabs" role="tablist">
        <button type="button" role="tab" aria-selected={tab === "create"} disabled={busy} onClick={() => (setTab("create"), setError(null))}>
          <Trans>Create</Trans>
        </button>
        <button type="button" role="tab" aria-selected={tab === "join"} disabled={busy} onClick={() => (setTab("join"), setError(null))}>
          <Trans>Join</Trans>
        </button>
      </div>
      {tab === "create" ? (
        <form
          className="server-modal-form"
          onSubmit={(e) => {
            e.preventDefault();
            void create();
          }}
        >
          <label>
            <Trans>Server name</Trans>
            <input value={name} required maxLength={100} onChange={(e) => setName(e.target.value)} disabled={busy} autoFocus />
          </label>
          <label>
            <Trans>Description</Trans>
            <textarea value={description} maxLength={500} onChange={(e) => setDescription(e.target.value)} disabled={busy} />
            <span className="server-modal-counter">{description.length}/500</span>
          </label>
          <fieldset disabled={busy}>
            <legend>
              <Trans>Who can find it</Trans>
            </legend>
            <label className="server-modal-choice">
              <input type="radio" name="server-type" checked={type === "public"} onChange={() => setType("public")} />
              <Trans>Anyone can find it in Discover and join.</Trans>
            </label>
            <label className="server-modal-choice">
              <input type="radio" name="server-type" checked={type === "private"} onChange={() => setType("private")} />
              <Trans>Invite only. It stays off Discover.</Trans>
            </label>
          </fieldset>
          {error && <p className="server-modal-error" role="alert">{error}</p>}
          <button type="submit" className="server-modal-submit" disabled={busy || !name.trim()}>
            <Trans>Create</Trans>
          </button>
        </form>
      ) : (
        <form
          className="server-modal-form"
          onSubmit={(e) => {
            e.preventDefault();
            void join();
          }}
        >
          <label>
            <Trans>Invite link or code</Trans>
            <input value={invite} onChange={(e) => setInvite(e.target.value)} disabled={busy} autoFocus />
          </label>
          {error && <p className="server-modal-error" role="alert">{error}</p>}
          <button type="submit" className="server-modal-submit" disabled={busy || !invite.trim()}>
            <Trans>Join</Trans>
          </button>
        </form>
      )}
    </Modal>
  );
}
