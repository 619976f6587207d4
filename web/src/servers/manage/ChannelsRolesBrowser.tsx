// The read-only browser of a server's channels and roles.
import { useEffect, useMemo, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { fetchRoles, useRoleStore } from "../roleStore";
import { useServerStore } from "../serverStoreState";
import { browseChannels, browseRoles, describeRole, roleMemberCount, roleSections } from "./browserModel";
import { SearchField, TargetButton } from "./parts";
import "./manage.css";

export type ChannelsRolesBrowserProps = { serverId: string; onOpenChannel: (channelId: string) => void };

const NO_CHANNELS: never[] = [];

export function ChannelsRolesBrowser({ serverId, onOpenChannel }: ChannelsRolesBrowserProps) {
  const { t } = useLingui();
  const [tab, setTab] = useState<"channels" | "roles">("channels");
  return (
    <div className="channels-roles" data-server-id={serverId}>
      <div className="manage-tabs" role="tablist">
        <button type="button" role="tab" aria-selected={tab === "channels"} className="manage-tab" onClick={() => setTab("channels")}>
          {t`Browse channels`}
        </button>
        <button type="button" role="tab" aria-selected={tab === "roles"} className="manage-tab" onClick={() => setTab("roles")}>
          {t`Roles`}
        </button>
      </div>
      {tab === "channels" ? <ChannelsTab serverId={serverId} onOpenChannel={onOpenChannel} /> : <RolesTab serverId={serverId} />}
    </div>
  );
}

function ChannelsTab({ serverId, onOpenChannel }: ChannelsRolesBrowserProps) {
  const { t } = useLingui();
  const [filter, setFilter] = useState("");
  const channels = useServerStore((s) => s.serverChannels[serverId] ?? NO_CHANNELS);
  const categories = useServerStore((s) => s.serverCategories[serverId] ?? NO_CHANNELS);
  const serverName = useServerStore((s) => s.servers.find((x) => x.id === serverId)?.name ?? "");
  const groups = useMemo(() => browseChannels(channels, categories, filter), [channels, categories, filter]);
  const wanted = filter.trim();
  return (
    <div className="browse-channels">
      <SearchField label={t`Search channels`} value={filter} onChange={setFilter} />
      {groups.length === 0 ? (
        <p className="manage-muted">{wanted ? t`No channel matches “${wanted}”.` : t`There are no channels you can see in ${serverName} yet.`}</p>
      ) : (
        groups.map((g) => (
          <section key={g.id ?? "uncategorized"} className="browse-group">
            <h3 className="browse-group-name">{g.id === null ? t`Uncategorized` : g.name}</h3>
            <ul>
              {g.channels.map((c) => (
                <li key={c.id}>
                  <button type="button" className="browse-channel" data-channel-id={c.id} onClick={() => onOpenChannel(c.id)}>
                    <span className="browse-channel-name">#{c.name ?? c.id}</span>
                    {(c.topic || c.description) && <span className="manage-muted">{c.topic || c.description}</span>}
                  </button>
                </li>
              ))}
            </ul>
          </section>
        ))
      )}
    </div>
  );
}

function RolesTab({ serverId }: { serverId: string }) {
  const { t } = useLingui();
  const [filter, setFilter] = useState("");
  const [chosenId, setChosenId] = useState<string | null>(null);
  const stored = useRoleStore((s) => s.rolesByServerId[serverId]);
  useEffect(() => {
    void fetchRoles(serverId);
  }, [serverId]);
  const roles = useMemo(() => browseRoles(stored ?? [], filter), [stored, filter]);
  const chosen = roles.find((r) => r.id === chosenId) ?? roles[0];
  const memberCount = chosen ? roleMemberCount(chosen) : 0;
  const descriptions = {
    baseline: t`The baseline. Everyone in the server has this, and every other role adds to it.`,
    adds: t`What this role allows, on top of the default role.`,
    nothing: t`Grants nothing on its own — whoever has it can do exactly what the default role allows.`,
  };
  return (
    <div className="browse-roles">
      <div className="browse-roles-list">
        <SearchField label={t`Search roles`} value={filter} onChange={setFilter} />
        <ul>
          {roles.map((r) => (
            <li key={r.id}>
              <TargetButton ids={{ "role-id": r.id }} picked={chosen?.id === r.id} onPick={() => setChosenId(r.id)} color={r.color ?? null} name={r.name ?? r.id} />
            </li>
          ))}
        </ul>
      </div>
      {chosen && (
        <div className="browse-role" data-role-id={chosen.id}>
          <h3>{chosen.name ?? chosen.id}</h3>
          <p className="manage-muted">{t`${memberCount} members`}</p>
          <p className="browse-role-description">{descriptions[describeRole(chosen)]}</p>
          {roleSections(chosen).map((s) => (
            <section key={s.id} className="browse-role-section">
              <h4>{s.name}</h4>
              <ul>
                {s.permissions.map((p) => (
                  <li key={p.key} data-permission={p.key}>
                    {p.name}
                  </li>
                ))}
              </ul>
            </section>
          ))}
        </div>
      )}
    </div>
  );
}
