// The overwrite editor of one channel or one category.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { apiErrorMessage } from "../../core/api/apiError";
import { Modal, showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { openModal, type HostedModalProps } from "../../ui/overlays";
import { getChannelTypePermissions, sortRoles, type PermissionSet, type WireOverwrite } from "../permissions";
import { getUserPermissions, permissionState, updateChannelPermissions, usePermissionState } from "../permissionState";
import { fetchRoles, useRoleStore } from "../roleStore";
import { useServerStore } from "../serverStoreState";
import { loadCategoryOverwrites, loadChannelOverwrites, saveCategoryOverwrites, searchMembers, syncChannelWithCategory, type FoundMember } from "./manageApi";
import { SearchField, TargetButton } from "./parts";
import { applyChoice, canEditRow, findOverwrite, mayManageScope, rowState, type OverwriteTarget, type RowState } from "./overwriteRows";
import "./manage.css";

export type PermissionsTarget = { serverId: string; channelId: string } | { serverId: string; categoryId: string };

const MEMBER_SEARCH_DELAY_MS = 300;
const BARE_STATUS = /^HTTP \d{3}$/;

export function openChannelPermissions(target: PermissionsTarget): void {
  openModal(ChannelPermissionsModal, { target });
}

type SyncInfo = { categoryId: string; categoryName: string; synced: boolean } | null;
type Loaded = { overwrites: WireOverwrite[]; sync: SyncInfo };

function useMemberSearch(serverId: string) {
  const [query, setQuery] = useState("");
  const [members, setMembers] = useState<FoundMember[]>([]);
  const [searching, setSearching] = useState(false);
  const typed = useRef(false);
  useEffect(() => {
    const abort = new AbortController();
    // The first list comes at once; later ones wait for typing to pause.
    const delay = typed.current ? MEMBER_SEARCH_DELAY_MS : 0;
    const timer = setTimeout(() => {
      setSearching(true);
      searchMembers(serverId, query.trim(), abort.signal)
        .then((found) => !abort.signal.aborted && setMembers(found))
        .catch(() => !abort.signal.aborted && setMembers([]))
        .finally(() => !abort.signal.aborted && setSearching(false));
    }, delay);
    return () => {
      clearTimeout(timer);
      abort.abort();
    };
  }, [serverId, query]);
  const type = (value: string) => {
    typed.current = true;
    setQuery(value);
  };
  return { query, setQuery: type, members, searching };
}

export function ChannelPermissionsModal({ isOpen, onClose, target }: HostedModalProps & { target: PermissionsTarget }) {
  const { t } = useLingui();
  const { serverId } = target;
  const channelId = "channelId" in target ? target.channelId : null;
  const categoryId = "categoryId" in target ? target.categoryId : null;
  const channel = useServerStore((s) => (channelId ? (s.serverChannels[serverId] ?? []).find((c) => c.id === channelId) : undefined));
  const category = useServerStore((s) => (categoryId ? (s.serverCategories[serverId] ?? []).find((c) => c.id === categoryId) : undefined));
  const storeRoles = useRoleStore((s) => s.rolesByServerId[serverId]);
  const roles = useMemo(() => sortRoles(storeRoles ?? []), [storeRoles]);
  usePermissionState((s) => s._permCacheVersion);

  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [overwrites, setOverwrites] = useState<WireOverwrite[]>([]);
  const [tab, setTab] = useState<"roles" | "members">("roles");
  const [picked, setPicked] = useState<(OverwriteTarget & { name: string }) | null>(null);
  const [saving, setSaving] = useState(false);
  const [syncing, setSyncing] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const search = useMemberSearch(serverId);

  const load = useCallback(async () => {
    setLoadFailed(false);
    try {
      const [result] = await Promise.all([
        channelId
          ? loadChannelOverwrites(channelId).then((r): Loaded => ({
              overwrites: r.overwrites,
              sync: r.categoryId ? { categoryId: r.categoryId, categoryName: r.categoryName, synced: r.synced } : null,
            }))
          : loadCategoryOverwrites(serverId, categoryId ?? "").then((list): Loaded => ({ overwrites: list, sync: null })),
        fetchRoles(serverId),
      ]);
      setLoaded(result);
      setOverwrites(result.overwrites);
    } catch {
      setLoadFailed(true);
    }
  }, [serverId, channelId, categoryId]);

  useEffect(() => {
    void load();
  }, [load]);

  const serverSet = getUserPermissions(serverId);
  const ownChannelSet = channelId && channelId in (permissionState.getState().userPermissions[serverId] ?? {}) ? getUserPermissions(serverId, channelId) : null;
  const mayManage = mayManageScope(serverSet, ownChannelSet);
  const scopeSet: PermissionSet = channelId ? getUserPermissions(serverId, channelId) : serverSet;
  const rows = useMemo(() => getChannelTypePermissions(categoryId ? "category" : String(channel?.type ?? "")), [categoryId, channel?.type]);

  const sync = async () => {
    if (!channelId || syncing) return;
    setSyncing(true);
    try {
      await syncChannelWithCategory(channelId);
      showSuccessToast(t`Synced with the category`);
      await load();
    } catch {
      showErrorToast(t`Couldn't sync with the category`);
    } finally {
      setSyncing(false);
    }
  };

  const save = async () => {
    if (!mayManage || saving || !loaded) return;
    setSaving(true);
    setSaveError(null);
    const fallback = t`Failed to update channel permissions`;
    if (categoryId) {
      try {
        await saveCategoryOverwrites(serverId, categoryId, overwrites);
        showSuccessToast(t`Category permissions saved`);
        onClose();
      } catch (e) {
        setSaveError(apiErrorMessage(e, fallback));
      }
    } else if (channelId) {
      if (await updateChannelPermissions(channelId, overwrites)) {
        showSuccessToast(t`Channel permissions saved`);
        onClose();
      } else {
        const message = (permissionState.getState().error ?? "").trim();
        setSaveError(message && !BARE_STATUS.test(message) ? message : fallback);
      }
    }
    setSaving(false);
  };

  const choose = (bits: PermissionSet, choice: RowState) => {
    if (!picked) return;
    setOverwrites((list) => applyChoice(list, picked, bits, choice));
  };

  const title = categoryId ? t`Category permissions` : t`Channel permissions`;
  const subtitle = categoryId ? (category?.name ?? "") : `#${channel?.name ?? ""}`;
  const pickedOverwrite = picked ? findOverwrite(overwrites, picked) : undefined;
  const hasOverwrite = (id: string, type: OverwriteTarget["type"]) => !!findOverwrite(overwrites, { id, type });
  const dot = <span className="overwrite-dot" title={t`Has overrides`} aria-label={t`Has overrides`} />;
  const syncName = loaded?.sync ? loaded.sync.categoryName || category?.name || "" : "";

  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      dismissable={!saving}
      size="lg"
      className="overwrite-editor"
      title={title}
      subtitle={subtitle}
      footer={
        <div className="manage-footer">
          {saveError && (
            <p className="manage-error" role="alert">
              {saveError}
            </p>
          )}
          {loaded && !mayManage && <p className="manage-note">{t`You can't change permissions in this channel.`}</p>}
          <button type="button" className="button button-primary" disabled={!mayManage || saving || !loaded} onClick={() => void save()}>
            {t`Save changes`}
          </button>
        </div>
      }
    >
      {loadFailed ? (
        <p className="manage-error" role="alert">
          {categoryId ? t`Failed to load category permissions` : t`Failed to load channel permissions`}
        </p>
      ) : !loaded ? (
        <p className="manage-muted">{t`Loading…`}</p>
      ) : (
        <>
          {loaded.sync && (
            <div className="overwrite-sync" data-synced={loaded.sync.synced}>
              <span>{loaded.sync.synced ? t`Synced with ${syncName}` : t`Not synced with ${syncName}`}</span>
              {!loaded.sync.synced && mayManage && (
                <button type="button" className="button" disabled={syncing} onClick={() => void sync()}>
                  {t`Sync now`}
                </button>
              )}
            </div>
          )}
          <div className="overwrite-columns">
            <div className="overwrite-targets">
              <div className="manage-tabs" role="tablist">
                <button type="button" role="tab" aria-selected={tab === "roles"} className="manage-tab" onClick={() => setTab("roles")}>
                  {t`Roles`}
                </button>
                <button type="button" role="tab" aria-selected={tab === "members"} className="manage-tab" onClick={() => setTab("members")}>
                  {t`Members`}
                </button>
              </div>
              {tab === "roles" ? (
                roles.length === 0 ? (
                  <p className="manage-muted">{t`No roles yet.`}</p>
                ) : (
                  <ul className="overwrite-target-list">
                    {roles.map((r) => (
                      <li key={r.id}>
                        <TargetButton
                          ids={{ "role-id": r.id }}
                          picked={picked?.type === "role" && picked.id === r.id}
                          onPick={() => setPicked({ id: r.id, type: "role", name: r.name ?? r.id })}
                          color={r.color ?? null}
                          name={r.name ?? r.id}
                          mark={hasOverwrite(r.id, "role") && dot}
                        />
                      </li>
                    ))}
                  </ul>
                )
              ) : (
                <>
                  <SearchField label={t`Search members`} value={search.query} onChange={search.setQuery} />
                  {search.members.length === 0 ? (
                    !search.searching && <p className="manage-muted">{search.query.trim() ? t`No members match that.` : t`No members.`}</p>
                  ) : (
                    <ul className="overwrite-target-list">
                      {search.members.map((m) => (
                        <li key={m.id}>
                          <TargetButton
                            ids={{ "user-id": m.id }}
                            picked={picked?.type === "user" && picked.id === m.id}
                            onPick={() => setPicked({ id: m.id, type: "user", name: m.name })}
                            name={m.name}
                            mark={hasOverwrite(m.id, "user") && dot}
                          />
                        </li>
                      ))}
                    </ul>
                  )}
                </>
              )}
            </div>
            <div className="overwrite-rows">
              {!picked ? (
                <div className="manage-empty">
                  <p>{t`Pick a role or a member.`}</p>
                  <p className="manage-muted">{categoryId ? t`Channels synced with this category get these too.` : t`Overrides you set here apply only in this channel.`}</p>
                </div>
              ) : (
                <>
                  <h3 className="overwrite-rows-title">
                    {picked.type === "role" ? t`Role override` : t`Member override`}: {picked.name}
                  </h3>
                  {rows.map((row) => {
                    const state = rowState(pickedOverwrite, row.value);
                    const editable = canEditRow(mayManage, scopeSet, row.value);
                    const choices: [RowState, string][] = [
                      ["allow", t`Allow`],
                      ["inherit", t`Inherit`],
                      ["deny", t`Deny`],
                    ];
                    return (
                      <div key={row.key} className="overwrite-row" data-permission={row.key} data-state={state}>
                        <div className="overwrite-row-text">
                          <span className="overwrite-row-name">{row.name}</span>
                          <span className="overwrite-row-sub">{editable ? row.key : t`You don't have this permission here, so you can't change it.`}</span>
                        </div>
                        <div className="overwrite-choice" role="radiogroup" aria-label={row.name}>
                          {choices.map(([value, label]) => (
                            <button
                              key={value}
                              type="button"
                              role="radio"
                              aria-checked={state === value}
                              data-choice={value}
                              disabled={!editable}
                              onClick={() => choose(row.value, value)}
                            >
                              {label}
                            </button>
                          ))}
                        </div>
                      </div>
                    );
                  })}
                </>
              )}
            </div>
          </div>
        </>
      )}
    </Modal>
  );
}
