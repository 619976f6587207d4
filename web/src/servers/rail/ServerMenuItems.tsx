// The items of a rail icon's menu.
import { useNavigate } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { callAdapter } from "../../calls";
import { useDeveloperMode } from "../../core/developerMode";
import { useAuthState } from "../../core/session/authState";
import { openConfirmDialog, showAlert, showToast } from "../../ui/dialogs";
import { deleteServer, generateInviteCode, leaveServer } from "../serverActions";
import { useServerStore } from "../serverStoreState";
import { useCanOpenServerSettings } from "../usePermissions";
import { inviteLink } from "../invite/inviteCodes";
import { copyText as copy } from "../invite/InviteDialog";
import { railHooks } from "./railHooks";
import { useCallVersion } from "./ServerList";

function Item({ onSelect, danger, disabled, title, children }: { onSelect: () => void; danger?: boolean; disabled?: boolean; title?: string; children: React.ReactNode }) {
  return (
    <button type="button" role="menuitem" className={`menu-item${danger ? " menu-item-danger" : ""}`} disabled={disabled} title={title} onClick={onSelect}>
      {children}
    </button>
  );
}

export function ServerMenuItems({ serverId, close }: { serverId: string; close: () => void }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const server = useServerStore((s) => s.servers.find((x) => x.id === serverId) ?? null);
  const me = useAuthState((s) => s.user?.id ?? null);
  const developer = useDeveloperMode();
  const canSettings = useCanOpenServerSettings(serverId);
  useCallVersion();
  if (!server) return null;
  const name = server.name ?? "";
  const owner = !!me && server.ownerId === me;
  const call = callAdapter.callLocation();
  const inCallHere = call?.serverId === serverId;
  const voice = callAdapter.voiceState();
  const view = callAdapter.callView();
  const channelName = view?.place?.kind === "channel" ? view.place.channelName ?? "" : "";
  const run = (fn: () => void | Promise<unknown>) => () => {
    close();
    void fn();
  };

  const invite = async () => {
    try {
      if (server.inviteCode) {
        const link = inviteLink(server.inviteCode);
        if (await copy(link)) showToast(`${t`Invite Copied`} — ${t`Invite URL copied to clipboard!`}`, "success");
        else await showAlert({ title: t`Invite URL`, text: link });
        return;
      }
      let code: string;
      try {
        code = (await generateInviteCode(serverId)).inviteCode;
      } catch {
        return void showToast(`${t`Generate Invite Failed`} — ${t`Failed to generate invite code.`}`, "error");
      }
      if (!code) return void showToast(`${t`Generate Invite Failed`} — ${t`Failed to generate invite code.`}`, "error");
      const inviteUrl = inviteLink(code);
      if (await copy(inviteUrl)) showToast(`${t`Invite Copied`} — ${t`Invite URL copied to clipboard!`}`, "success");
      else await showAlert({ title: t`Invite Created`, text: t`Invite URL: ${inviteUrl}` });
    } catch {
      showToast(`${t`Create Invite Failed`} — ${t`Failed to create invite`}`, "error");
    }
  };

  const remove = async () => {
    if (owner) {
      const ok = await openConfirmDialog({ title: t`Delete Server?`, body: t`Are you sure you want to delete ${name}? This action cannot be undone.`, confirmLabel: t`Delete`, destructive: true });
      if (!ok) return;
      const r = await deleteServer(serverId);
      if (r.success) {
        showToast(`${t`Server Deleted`} — ${t`${name} has been deleted successfully.`}`, "success");
        void navigate("/dashboard");
      } else {
        const errMsg = "error" in r ? (r.error ?? "") : "";
        showToast(`${t`Delete Failed`} — ${t`Failed to delete ${name}. ${errMsg}`}`, "error");
      }
      return;
    }
    const ok = await openConfirmDialog({ title: t`Leave Server?`, body: t`Are you sure you want to leave ${name}?`, confirmLabel: t`Leave`, destructive: true });
    if (!ok) return;
    const r = await leaveServer(serverId);
    if (r.success) void navigate("/dashboard");
    else showToast(`${t`Error`} — ${t`Failed to leave server. Please try again.`}`, "error");
  };

  const muteLocked = voice.serverMuted || voice.permissionMuted;
  return (
    <>
      <Item onSelect={run(invite)}>{t`Invite People`}</Item>
      {canSettings && <Item onSelect={run(() => navigate(`/servers/${encodeURIComponent(serverId)}/settings`))}>{t`Server Settings`}</Item>}
      <Item onSelect={run(() => navigate(`/servers/${encodeURIComponent(serverId)}/settings?tab=notifications`))}>{t`Notification Settings`}</Item>
      <Item onSelect={run(() => railHooks.openServerProfile(serverId))}>{t`Server Profile`}</Item>
      {developer && (
        <Item
          onSelect={run(async () => {
            if (await copy(serverId)) showToast(t`Server ID copied`, "success");
          })}
        >
          {t`Copy Server ID`}
        </Item>
      )}
      {inCallHere && (
        <div className="server-menu-voice" role="group">
          <div className="server-menu-voice-head">
            <strong>{t`Voice connected`}</strong>
            {channelName && <span>{channelName}</span>}
          </div>
          <Item onSelect={() => callAdapter.toggleMute()} disabled={muteLocked} title={muteLocked ? t`You have been muted by a moderator` : undefined}>
            {voice.muted ? t`Unmute` : t`Mute`}
          </Item>
          <Item onSelect={() => callAdapter.toggleDeafen()} disabled={voice.serverDeafened} title={voice.serverDeafened ? t`You have been deafened by a moderator` : undefined}>
            {voice.deafened ? t`Undeafen` : t`Deafen`}
          </Item>
          <label className="server-menu-volume">
            {t`Output volume`}
            <input type="range" min={0} max={100} value={callAdapter.speakerVolume()} onChange={(e) => callAdapter.setSpeakerVolume(Number(e.target.value))} />
          </label>
          <Item danger onSelect={run(() => callAdapter.leaveCall().catch(() => undefined))}>
            {t`Disconnect`}
          </Item>
        </div>
      )}
      <Item danger onSelect={run(remove)}>
        {owner ? t`Delete Server` : t`Leave Server`}
      </Item>
    </>
  );
}
