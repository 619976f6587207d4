// The server guide: what a new member reads first. The welcome text is markup from the
// server's managers and goes through the message renderer; every other text is plain.
import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { ToggleSwitch, showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { openInviteDialog } from "../invite/inviteDialog";
import { pagePart } from "../pageParts";
import { generateInviteCode } from "../serverActions";
import { useServerStore } from "../serverStoreState";
import { usePermission } from "../usePermissions";
import { GUIDE_LIMITS, loadGuide, saveGuide, type Guide, type GuideFields, type GuideResource } from "./manageApi";
import "./manage.css";

export type ServerGuideProps = { serverId: string; onOpenChannel: (channelId: string) => void };

const guideKey = (serverId: string) => ["server-guide", serverId] as const;

/** What the page shows: the guide, the guide marked as switched off (managers only), or none. */
export function guideView(guide: Guide, canManage: boolean): "shown" | "draft" | "none" {
  if (!guide.exists) return "none";
  if (guide.enabled) return "shown";
  return canManage ? "draft" : "none";
}

const fieldsOf = (g: Guide): GuideFields => ({ enabled: g.enabled, welcome_title: g.welcome_title, welcome_body: g.welcome_body, resources: g.resources });

export function ServerGuide({ serverId, onOpenChannel }: ServerGuideProps) {
  const Markdown = pagePart("MarkdownRenderer");
  const { t, i18n } = useLingui();
  const client = useQueryClient();
  const server = useServerStore((s) => s.servers.find((x) => x.id === serverId) ?? (s.currentServer?.id === serverId ? s.currentServer : null));
  const channels = useServerStore((s) => s.serverChannels[serverId]);
  const canManage = usePermission(serverId, "MANAGE_SERVER").can;
  const query = useQuery({ queryKey: guideKey(serverId), queryFn: () => loadGuide(serverId), retry: false });
  const [editing, setEditing] = useState(false);
  const [publishing, setPublishing] = useState(false);
  const [inviting, setInviting] = useState(false);

  const serverName = server?.name ?? "";
  const banner = typeof server?.bannerUrl === "string" ? server.bannerUrl : typeof server?.banner === "string" ? server.banner : "";
  const icon = typeof server?.icon === "string" ? server.icon : "";

  const invite = async () => {
    if (inviting) return;
    setInviting(true);
    try {
      const code = server?.inviteCode || (await generateInviteCode(serverId)).inviteCode;
      if (!code) throw new Error("no invite code");
      openInviteDialog({ serverId, inviteCode: code });
    } catch {
      showErrorToast(t`Couldn't create an invite link.`);
    } finally {
      setInviting(false);
    }
  };

  const store = (guide: Guide) => client.setQueryData(guideKey(serverId), guide);

  const publish = async (guide: Guide) => {
    setPublishing(true);
    try {
      store(await saveGuide(serverId, { ...fieldsOf(guide), enabled: true }));
      showSuccessToast(t`Server guide saved`);
    } catch {
      showErrorToast(t`Couldn't save the server guide. Try again in a moment.`);
    } finally {
      setPublishing(false);
    }
  };

  const channelName = (id: string) => (channels ?? []).find((c) => c.id === id)?.name ?? "";
  const memberCount = typeof server?.memberCount === "number" ? server.memberCount : null;
  const since = server?.createdAt && !Number.isNaN(Date.parse(server.createdAt)) ? new Intl.DateTimeFormat(i18n.locale, { dateStyle: "medium" }).format(new Date(server.createdAt)) : "";

  let content;
  if (query.isError) {
    content = (
      <div className="manage-empty">
        <p>{t`Couldn't load the guide`}</p>
        <button type="button" className="button" onClick={() => void query.refetch()}>
          {t`Retry`}
        </button>
      </div>
    );
  } else if (query.isPending) {
    content = <p className="manage-muted">{t`Loading…`}</p>;
  } else if (editing && canManage) {
    content = (
      <GuideEditor
        serverName={serverName}
        initial={query.data}
        channels={(channels ?? []).map((c) => ({ id: c.id, name: c.name ?? c.id }))}
        onCancel={() => setEditing(false)}
        onSaved={(g) => {
          store(g);
          setEditing(false);
        }}
        save={(fields) => saveGuide(serverId, fields)}
      />
    );
  } else {
    const guide = query.data;
    const view = guideView(guide, canManage);
    content =
      view === "none" ? (
        <div className="manage-empty">
          {canManage ? (
            <>
              <p>{t`No guide written yet.`}</p>
              <button type="button" className="button button-primary" onClick={() => setEditing(true)}>
                {t`Write the guide`}
              </button>
            </>
          ) : (
            <p>{t`This server hasn't written a guide.`}</p>
          )}
        </div>
      ) : (
        <article className="guide-body">
          {view === "draft" && (
            <div className="guide-draft" role="status">
              <strong>{t`Only you can see this`}</strong>
              <p>{t`The guide is written but switched off, so members opening this page are told there isn't one.`}</p>
              <button type="button" className="button button-primary" disabled={publishing} onClick={() => void publish(guide)}>
                {publishing ? t`Publishing…` : t`Show it to members`}
              </button>
            </div>
          )}
          {canManage && (
            <button type="button" className="button guide-edit" onClick={() => setEditing(true)}>
              {t`Edit`}
            </button>
          )}
          <h2 className="guide-title">{guide.welcome_title || t`Welcome to ${serverName}`}</h2>
          {guide.welcome_body && <Markdown className="guide-welcome" content={guide.welcome_body} surface="message" />}
          {guide.resources.length > 0 && (
            <section className="guide-resources">
              <h3>{t`Resources`}</h3>
              <ul>
                {guide.resources.map((r, i) => (
                  <li key={`${r.channel_id}-${i}`}>
                    <button type="button" className="guide-resource" onClick={() => onOpenChannel(r.channel_id)}>
                      {r.emoji && <span className="guide-resource-emoji">{r.emoji}</span>}
                      <span className="guide-resource-title">{r.title || channelName(r.channel_id)}</span>
                      {r.description && <span className="guide-resource-description">{r.description}</span>}
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          )}
        </article>
      );
  }

  return (
    <div className="server-guide" data-server-id={serverId}>
      <header className="guide-header">
        {banner && <img className="guide-banner" src={banner} alt="" />}
        <div className="guide-identity">
          {icon ? <img className="guide-icon" src={icon} alt="" /> : <span className="guide-icon guide-icon-empty">{serverName.trim().charAt(0).toUpperCase() || "?"}</span>}
          <div className="guide-names">
            <h1 className="guide-server-name">{serverName}</h1>
            <div className="manage-muted">
              {memberCount !== null && <span>{t`${memberCount} members`}</span>}
              {since && <span className="guide-since">{t`Since ${since}`}</span>}
            </div>
          </div>
          <button type="button" className="button button-primary" disabled={inviting} onClick={() => void invite()}>
            {t`Invite`}
          </button>
        </div>
      </header>
      <h2 className="guide-heading-label">{t`Server Guide`}</h2>
      {content}
    </div>
  );
}

type EditorProps = {
  serverName: string;
  initial: Guide;
  channels: { id: string; name: string }[];
  onCancel: () => void;
  onSaved: (g: Guide) => void;
  save: (fields: GuideFields) => Promise<Guide>;
};

function GuideEditor({ serverName, initial, channels, onCancel, onSaved, save }: EditorProps) {
  const { t } = useLingui();
  const [fields, setFields] = useState<GuideFields>(() => ({ ...fieldsOf(initial), enabled: initial.exists ? initial.enabled : true }));
  const [saving, setSaving] = useState(false);
  const set = (patch: Partial<GuideFields>) => setFields((f) => ({ ...f, ...patch }));
  const setResource = (i: number, patch: Partial<GuideResource>) => set({ resources: fields.resources.map((r, j) => (j === i ? { ...r, ...patch } : r)) });
  const left = GUIDE_LIMITS.body - fields.welcome_body.length;

  const submit = async () => {
    if (saving) return;
    setSaving(true);
    try {
      // A row without a channel would link nowhere.
      const resources = fields.resources.filter((r) => r.channel_id);
      const saved = await save({ ...fields, resources });
      showSuccessToast(t`Server guide saved`);
      onSaved(saved);
    } catch {
      showErrorToast(t`Couldn't save the server guide. Try again in a moment.`);
      setSaving(false);
    }
  };

  return (
    <form
      className="guide-editor"
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <div className="guide-editor-switch">
        <ToggleSwitch checked={fields.enabled} onChange={(enabled) => set({ enabled })} label={t`Show this guide to members`} />
        <div>
          <div>{t`Show this guide to members`}</div>
          <div className="manage-muted">{t`Off keeps it a draft. You'll still see it here; nobody else will.`}</div>
        </div>
      </div>
      <label className="manage-label">
        {t`Heading`}
        <input
          className="manage-input"
          name="welcome_title"
          maxLength={GUIDE_LIMITS.title}
          placeholder={t`Welcome to ${serverName}`}
          value={fields.welcome_title}
          onChange={(e) => set({ welcome_title: e.target.value.slice(0, GUIDE_LIMITS.title) })}
        />
      </label>
      <label className="manage-label">
        {t`What is this place?`}
        <textarea
          className="manage-input guide-editor-body"
          name="welcome_body"
          maxLength={GUIDE_LIMITS.body}
          value={fields.welcome_body}
          onChange={(e) => set({ welcome_body: e.target.value.slice(0, GUIDE_LIMITS.body) })}
        />
        <span className="manage-muted guide-editor-left">{t`${left} characters left`}</span>
      </label>
      <fieldset className="guide-editor-resources">
        <legend>{t`Channels to start with`}</legend>
        {fields.resources.map((r, i) => (
          <div key={i} className="guide-editor-resource">
            <select className="manage-input" aria-label={t`Channel`} value={r.channel_id} onChange={(e) => setResource(i, { channel_id: e.target.value })}>
              <option value="">{t`Pick a channel`}</option>
              {channels.map((c) => (
                <option key={c.id} value={c.id}>
                  #{c.name}
                </option>
              ))}
            </select>
            <input
              className="manage-input"
              aria-label={t`Heading`}
              maxLength={GUIDE_LIMITS.resourceTitle}
              value={r.title}
              onChange={(e) => setResource(i, { title: e.target.value.slice(0, GUIDE_LIMITS.resourceTitle) })}
            />
            <input
              className="manage-input"
              aria-label={t`Description`}
              maxLength={GUIDE_LIMITS.resourceDescription}
              value={r.description}
              onChange={(e) => setResource(i, { description: e.target.value.slice(0, GUIDE_LIMITS.resourceDescription) })}
            />
            <button type="button" className="button" onClick={() => set({ resources: fields.resources.filter((_, j) => j !== i) })}>
              {t`Remove`}
            </button>
          </div>
        ))}
        <button
          type="button"
          className="button"
          disabled={fields.resources.length >= GUIDE_LIMITS.resources}
          onClick={() => set({ resources: [...fields.resources, { channel_id: "", title: "", description: "", emoji: "" }] })}
        >
          {t`Add a channel`}
        </button>
      </fieldset>
      <div className="manage-footer">
        <button type="button" className="button" disabled={saving} onClick={onCancel}>
          {t`Cancel`}
        </button>
        <button type="submit" className="button button-primary" disabled={saving}>
          {t`Save`}
        </button>
      </div>
    </form>
  );
}
