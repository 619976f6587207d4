// A server's invite link to copy or share.
import { useEffect, useRef, useState } from "react";
import { Trans, useLingui } from "@lingui/react/macro";
import { Modal } from "../../ui/dialogs";
import type { HostedModalProps } from "../../ui/overlays";
import { inviteLink } from "./inviteCodes";
import "./invite.css";

/** The clipboard, else a hidden text area and the browser's copy command. */
export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    const area = document.createElement("textarea");
    area.value = text;
    area.setAttribute("readonly", "");
    area.style.position = "fixed";
    area.style.opacity = "0";
    document.body.appendChild(area);
    area.select();
    try {
      return document.execCommand("copy");
    } catch {
      return false;
    } finally {
      area.remove();
    }
  }
}

const touch = () => typeof window !== "undefined" && ("ontouchstart" in window || navigator.maxTouchPoints > 0);

export function InviteDialog({ isOpen, onClose, inviteCode }: HostedModalProps & { serverId: string; inviteCode: string }) {
  const { t } = useLingui();
  const link = inviteLink(inviteCode);
  const [copied, setCopied] = useState(false);
  const [failed, setFailed] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const canShare = touch() && typeof navigator.share === "function";

  const copy = async () => {
    const ok = await copyText(link);
    setFailed(!ok);
    if (!ok) return;
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), 2000);
  };

  return (
    <Modal isOpen={isOpen} onClose={onClose} title={t`Invite link`} size="sm" className="invite-dialog">
      <p className="invite-dialog-lede">
        <Trans>Anyone with this link can join your server.</Trans> <Trans>Send it wherever your friends already are.</Trans>
      </p>
      <div className="invite-dialog-row">
        <input className="invite-dialog-link" readOnly value={link} aria-label={t`Invite link`} onFocus={(e) => e.target.select()} />
        <button type="button" className="invite-dialog-copy" onClick={() => void copy()}>
          {copied ? t`Copied` : t`Copy link`}
        </button>
      </div>
      {failed && <p className="invite-dialog-error" role="alert">{t`Could not copy the link`}</p>}
      {canShare && (
        <button
          type="button"
          className="invite-dialog-share"
          onClick={() => void navigator.share({ title: t`Join my Corvel server`, text: t`Click this link to join my server on Corvel`, url: link }).catch(() => undefined)}
        >
          {t`Share link`}
        </button>
      )}
    </Modal>
  );
}
