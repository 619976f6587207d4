// The right-click menus of a channel row and of a category header.
import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { isDeveloperMode } from "../../core/developerMode";
import { copyWithToast as copy, showConfirm, showToast } from "../../ui/dialogs";
import { MenuItem } from "../../ui/overlays";
import { channelDialogs } from "../channel/channelDialogs";
import { deleteChannel } from "../channelActions";
import { openChannelPermissions } from "../manage/ChannelPermissionsModal";
import { openWebhooks } from "../manage/WebhooksDialog";
import { navigateTo } from "../navigation";
import { checkPermission } from "../permissionState";
import type { Channel } from "../types";
import { isTextLike } from "./channelListModel";
import { openCategoryDialog } from "./ChannelListDialogs";
import { deleteCategory } from "./listActions";
import { channelListHooks } from "./listHooks";
import { channelViewHooks, type MuteDuration, type MuteOutcome } from "../channel/channelHooks";
import { MUTE_CHOICES } from "../channel/channelTexts";


const WEBHOOK_TYPES = new Set(["text", "announcement", ""]);

export type ChannelMenuProps = { serverId: string; channel: Channel; isManager: boolean; manageable: boolean; onDeleted: (channelId: string) => void };

export function ChannelMenu({ serverId, channel, isManager, manageable, onDeleted }: ChannelMenuProps) {
  const { t } = useLingui();
  const [muteOpen, setMuteOpen] = useState(false);
  const muting = channelViewHooks.channelMute;
  const muted = muting?.isMuted(serverId, channel.id) ?? false;
  const name = channel.name ?? "";
  const mute = async (d: MuteDuration) => {
    const res: MuteOutcome = muting ? await muting.mute(serverId, channel.id, d) : { success: false };
    showToast(res.success ? t`Channel muted` : res.error || t`Failed to mute channel`, res.success ? "success" : "error");
  };
  const unmute = async () => {
    const res: MuteOutcome = muting ? await muting.unmute(serverId, channel.id) : { success: false };
    showToast(res.success ? t`Channel unmuted` : res.error || t`Failed to mute channel`, res.success ? "success" : "error");
  };
  return (
    <>
      {channelListHooks.workspaceAvailable() && isTextLike(channel.type) && (
        <MenuItem onSelect={() => channelListHooks.openInSplitView(serverId, channel.id)}>{t`Open in split view`}</MenuItem>
      )}
      {manageable && <MenuItem onSelect={() => channelDialogs.editChannel(serverId, channel)}>{t`Edit Channel`}</MenuItem>}
      {isManager && <MenuItem onSelect={() => openChannelPermissions({ serverId, channelId: channel.id })}>{t`Channel Permissions`}</MenuItem>}
      {checkPermission(serverId, "MANAGE_WEBHOOKS", channel.id) && WEBHOOK_TYPES.has(channel.type ?? "") && (
        <MenuItem onSelect={() => openWebhooks(serverId, channel.id)}>{t`Webhooks`}</MenuItem>
      )}
      {muted ? (
        <MenuItem onSelect={() => void unmute()}>{t`Unmute Channel`}</MenuItem>
      ) : (
        <>
          <MenuItem onSelect={() => void mute("permanent")}>{t`Mute Channel`}</MenuItem>
          <button type="button" role="menuitem" className="menu-item menu-item-sub" aria-expanded={muteOpen} onClick={() => setMuteOpen((v) => !v)}>
            {t`Mute for`} ›
          </button>
          {muteOpen &&
            MUTE_CHOICES.map(([d, label]) => (
              <MenuItem key={d} onSelect={() => void mute(d)}>
                <span className="menu-item-indent">{t(label)}</span>
              </MenuItem>
            ))}
        </>
      )}
      <MenuItem onSelect={() => navigateTo(`/servers/${encodeURIComponent(serverId)}/settings?tab=notifications`)}>{t`Notification Settings`}</MenuItem>
      {manageable && (
        <MenuItem
          danger
          onSelect={() =>
            void showConfirm(t`Delete Channel`, t`Are you sure you want to delete "#${name}"? This cannot be undone.`, t`Delete`).then(async (r) => {
              if (!r.isConfirmed) return;
              const res = await deleteChannel(channel.id);
              if (res.success) onDeleted(channel.id);
              else showToast(res.error || t`Failed to delete channel`, "error");
            })
          }
        >
          {t`Delete Channel`}
        </MenuItem>
      )}
      {isDeveloperMode() && <MenuItem onSelect={() => copy(channel.id, t`Channel ID copied`)}>{t`Copy Channel ID`}</MenuItem>}
    </>
  );
}

export type CategoryMenuProps = { serverId: string; categoryId: string | null; name: string };

/** `categoryId` null: the uncategorised group, which only offers a new category. */
export function CategoryMenu({ serverId, categoryId, name }: CategoryMenuProps) {
  const { t } = useLingui();
  return (
    <>
      <MenuItem onSelect={() => openCategoryDialog(serverId)}>{t`Create Category`}</MenuItem>
      {categoryId && (
        <>
          <MenuItem onSelect={() => openCategoryDialog(serverId, categoryId)}>{t`Edit Category`}</MenuItem>
          <MenuItem onSelect={() => openChannelPermissions({ serverId, categoryId })}>{t`Category Permissions`}</MenuItem>
          <MenuItem
            danger
            onSelect={() =>
              void showConfirm(
                t`Delete Category`,
                t`Are you sure you want to delete the "${name}" category? All channels in this category will be moved to uncategorized.`,
                t`Delete`,
              ).then(async (r) => {
                if (!r.isConfirmed) return;
                const res = await deleteCategory(serverId, categoryId);
                if (!res.success) showToast(res.error || t`Failed to delete category`, "error");
              })
            }
          >
            {t`Delete Category`}
          </MenuItem>
          {isDeveloperMode() && <MenuItem onSelect={() => copy(categoryId, t`Category ID copied`)}>{t`Copy Category ID`}</MenuItem>}
        </>
      )}
    </>
  );
}

