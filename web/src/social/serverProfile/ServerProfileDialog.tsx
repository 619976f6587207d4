// The signed-in user's own look in one server: avatar and nickname.
import { useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { apiErrorMessage } from "../../core/api/apiError";
import { useAuthState } from "../../core/session/authState";
import { Modal, showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { useServerStore } from "../../servers";
import { UserAvatar } from "../UserAvatar";
import { MAX_AVATAR_BYTES, MAX_NICKNAME, removeServerAvatar, setMemberNickname, uploadServerAvatar } from "../card/profileRequests";
import { closeServerProfile, useServerProfileRequest } from "./serverProfileState";
import "./serverProfile.css";

export type ServerProfileDialogProps = {
  isOpen: boolean;
  onClose: () => void;
  serverId: string;
  serverName: string;
  serverIcon?: string | null;
  userId: string;
  userName: string;
  userAvatar?: string | null;
};

/** The layout's slot: the dialog for the server asked for, with the signed-in user. */
export function ServerProfileDialogHost() {
  const request = useServerProfileRequest();
  const user = useAuthState((s) => s.user);
  const server = useServerStore((s) => (request ? s.servers.find((x) => x.id === request.serverId) : undefined));
  if (!request || !user) return null;
  const u = user as unknown as Record<string, unknown>;
  const userName = String(u.username ?? u.name ?? "");
  return (
    <ServerProfileDialog
      key={request.serverId}
      isOpen
      onClose={closeServerProfile}
      serverId={request.serverId}
      serverName={request.serverName ?? server?.name ?? ""}
      serverIcon={request.serverIcon ?? server?.icon ?? null}
      userId={user.id}
      userName={userName}
      userAvatar={typeof u.avatarUrl === "string" ? u.avatarUrl : null}
    />
  );
}

export function ServerProfileDialog({ isOpen, onClose, serverId, serverName, userId, userName, userAvatar }: ServerProfileDialogProps) {
  const { t } = useLingui();
  const mine = useServerStore((s) => s.myMemberData[serverId]);
  const [avatar, setAvatar] = useState<string | null>(mine?.avatarUrl ?? null);
  const [nickname, setNickname] = useState(mine?.nickname ?? "");
  const [busy, setBusy] = useState<"upload" | "remove" | null>(null);
  const [saving, setSaving] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const shownName = nickname.trim() || userName;

  const picked = async (file: File | undefined) => {
    if (!file) return;
    // Refused here, before anything is sent.
    if (file.size > MAX_AVATAR_BYTES) return showErrorToast(t`Avatar must be under 5MB`);
    setBusy("upload");
    try {
      setAvatar(await uploadServerAvatar(serverId, userId, file));
      showSuccessToast(t`Avatar updated`);
    } catch (e) {
      showErrorToast(apiErrorMessage(e, t`Upload failed`));
    } finally {
      setBusy(null);
    }
  };

  const remove = async () => {
    setBusy("remove");
    try {
      await removeServerAvatar(serverId, userId);
      setAvatar(null);
      showSuccessToast(t`Avatar removed`);
    } catch (e) {
      showErrorToast(apiErrorMessage(e, t`Failed to remove avatar`));
    } finally {
      setBusy(null);
    }
  };

  const save = async () => {
    const value = nickname.trim();
    setSaving(true);
    try {
      await setMemberNickname(serverId, userId, value);
      showSuccessToast(value ? t`Nickname saved` : t`Nickname cleared`);
    } catch (e) {
      showErrorToast(apiErrorMessage(e, t`Failed to save nickname`));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      title={t`Server profile`}
      subtitle={serverName}
      size="sm"
      footer={
        <button type="button" className="button button-primary" onClick={onClose}>
          {t`Done`}
        </button>
      }
    >
      <div className="server-profile">
        <section className="server-profile-preview" aria-label={t`Preview`}>
          <h3>{t`Preview`}</h3>
          <div className="server-profile-preview-row">
            <UserAvatar user={{ id: "", name: userName, avatarUrl: avatar ?? userAvatar ?? undefined } as never} size="lg" />
            <div>
              <div className="server-profile-name">{shownName}</div>
              {nickname.trim() && <div className="server-profile-username">{userName}</div>}
            </div>
          </div>
        </section>
        <section>
          <h3>{t`Server avatar`}</h3>
          <div className="server-profile-avatar-row">
            {avatar ? (
              <button type="button" className="server-profile-avatar" aria-label={t`Change server avatar`} disabled={!!busy} onClick={() => picker.current?.click()}>
                <img src={avatar} alt="" />
              </button>
            ) : (
              <button type="button" className="button" disabled={!!busy} onClick={() => picker.current?.click()}>
                {busy === "upload" ? t`Uploading…` : t`Upload image`}
              </button>
            )}
            {avatar && (
              <button type="button" className="button" disabled={!!busy} onClick={() => void remove()}>
                {t`Remove`}
              </button>
            )}
            {avatar && busy === "upload" && <span>{t`Uploading…`}</span>}
          </div>
          <input
            ref={picker}
            type="file"
            hidden
            data-server-avatar-input=""
            accept="image/png,image/jpeg,image/gif,image/webp"
            onChange={(e) => {
              void picked(e.target.files?.[0]);
              e.target.value = "";
            }}
          />
        </section>
        <section>
          <h3>
            <label htmlFor="server-profile-nickname">{t`Nickname`}</label>
          </h3>
          <form
            className="server-profile-nickname"
            onSubmit={(e) => {
              e.preventDefault();
              void save();
            }}
          >
            <input
              id="server-profile-nickname"
              maxLength={MAX_NICKNAME}
              value={nickname}
              placeholder={userName || t`Enter a nickname`}
              onChange={(e) => setNickname(e.target.value)}
            />
            <span className="server-profile-count">
              {nickname.length}/{MAX_NICKNAME}
            </span>
            <button type="button" className="button" onClick={() => setNickname("")}>
              {t`Clear nickname`}
            </button>
            <button type="submit" className="button button-primary" disabled={saving}>
              {t`Save`}
            </button>
          </form>
          <p className="server-profile-hint">{t`Overrides your display name in this server only.`}</p>
        </section>
      </div>
    </Modal>
  );
}
