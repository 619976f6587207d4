// The channel list's two dialogs: a new channel, and a new or edited category.
import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { Modal, ToggleSwitch, showToast } from "../../ui/dialogs";
import { openModal, type HostedModalProps } from "../../ui/overlays";
import { createChannel } from "../channelActions";
import { getServerCategories } from "../categoryActions";
import { CATEGORY_COLOURS, DEFAULT_CATEGORY_COLOUR, DEFAULT_CATEGORY_EMOJI, createCategory, editCategory } from "./listActions";

export const TERMS_MAX = 4000;
export const CATEGORY_NAME_MAX = 50;

type CreateChannelProps = HostedModalProps & { serverId: string };

export function CreateChannelDialog({ isOpen, onClose, serverId }: CreateChannelProps) {
  const { t } = useLingui();
  const [name, setName] = useState("");
  const [type, setType] = useState("text");
  const [description, setDescription] = useState("");
  const [nsfw, setNsfw] = useState(false);
  const [termsRequired, setTermsRequired] = useState(false);
  const [terms, setTerms] = useState("");
  const [busy, setBusy] = useState(false);
  const types: Array<[string, string]> = [
    ["text", t`Text Channel`],
    ["video", t`Voice/Video Channel`],
    ["threads", t`Thread Channel`],
    ["game", t`Game Lounge`],
    ["calendar", t`Calendar Channel`],
    ["tasks", t`Tasks Channel`],
  ];
  const over = terms.length > TERMS_MAX;
  const disabled = !name.trim() || over || busy;
  const submit = async () => {
    if (disabled) return;
    setBusy(true);
    const res = await createChannel({ name: name.trim(), type, serverId, description, isNsfw: nsfw, termsText: termsRequired ? terms : "", termsRequired });
    setBusy(false);
    if (res.success) onClose();
    else showToast(res.error || t`Couldn't create that channel.`, "error");
  };
  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      title={t`Create Channel`}
      footer={
        <button type="button" className="button button-primary" disabled={disabled} onClick={() => void submit()}>
          {t`Create Channel`}
        </button>
      }
    >
      <form
        className="channel-dialog"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <label className="prompt-label">
          {t`Channel Name`}
          <input className="prompt-input" value={name} placeholder={t`new-channel`} required autoFocus onChange={(e) => setName(e.target.value)} />
        </label>
        <fieldset className="channel-dialog-types">
          <legend className="prompt-label">{t`Channel Type`}</legend>
          {types.map(([value, label]) => (
            <label key={value} className="channel-dialog-type">
              <input type="radio" name="channel-type" value={value} checked={type === value} onChange={() => setType(value)} />
              {label}
            </label>
          ))}
        </fieldset>
        <label className="prompt-label">
          {t`Description`}
          <input className="prompt-input" value={description} onChange={(e) => setDescription(e.target.value)} />
          <span className="prompt-meta">{t`Shown beside the channel name in the header. Optional.`}</span>
        </label>
        <div className="channel-dialog-switch">
          <ToggleSwitch checked={nsfw} onChange={setNsfw} label={t`Age-restricted (NSFW)`} />
          <span>
            {t`Age-restricted (NSFW)`}
            <span className="prompt-meta">{t`Members confirm they are 18+ before viewing.`}</span>
          </span>
        </div>
        <div className="channel-dialog-switch">
          <ToggleSwitch checked={termsRequired} onChange={setTermsRequired} label={t`Require terms acceptance`} />
          <span>
            {t`Require terms acceptance`}
            <span className="prompt-meta">{t`Members accept your terms before viewing.`}</span>
          </span>
        </div>
        {termsRequired && (
          <label className="prompt-label">
            {t`Terms Text`}
            <textarea className="prompt-input" rows={5} value={terms} onChange={(e) => setTerms(e.target.value)} />
            <span className={`prompt-meta${over ? " prompt-counter-over" : ""}`}>{`${terms.length}/${TERMS_MAX}`}</span>
          </label>
        )}
      </form>
    </Modal>
  );
}

/** The name check of the category dialog; null when the name is fine. */
export function categoryNameError(name: string): "required" | "long" | null {
  const n = name.trim();
  if (!n) return "required";
  return n.length > CATEGORY_NAME_MAX ? "long" : null;
}

type CategoryProps = HostedModalProps & { serverId: string; categoryId?: string };

export function CategoryDialog({ isOpen, onClose, serverId, categoryId }: CategoryProps) {
  const { t } = useLingui();
  const existing = categoryId ? getServerCategories(serverId).find((c) => c.id === categoryId) : undefined;
  const [name, setName] = useState(existing?.name ?? "");
  const [color, setColor] = useState(existing?.color || DEFAULT_CATEGORY_COLOUR);
  const [touched, setTouched] = useState(false);
  const problem = categoryNameError(name);
  const message = problem === "required" ? t`Category name is required` : problem === "long" ? t`Category name must be ${CATEGORY_NAME_MAX} characters or less` : null;
  const submit = () => {
    setTouched(true);
    if (problem) return;
    const trimmed = name.trim();
    onClose();
    if (existing) {
      void editCategory(serverId, existing.id, { name: trimmed, color }).then((res) => {
        if (!res.success) showToast(res.error || t`Failed to update category`, "error");
      });
      return;
    }
    void createCategory(serverId, trimmed, color).then((res) => {
      if (!res.success) {
        const why = res.error || t`Unknown error`;
        showToast(t`Failed to create category: ${why}`, "error");
      }
    });
  };
  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      title={existing ? t`Edit Category` : t`Create Category`}
      footer={
        <button type="button" className="button button-primary" onClick={submit}>
          {existing ? t`Save` : t`Create Category`}
        </button>
      }
    >
      <form
        className="channel-dialog"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <label className="prompt-label">
          {t`Category Name`}
          <input className="prompt-input" value={name} placeholder={t`Text channels`} autoFocus onChange={(e) => setName(e.target.value)} />
        </label>
        {touched && message && <div className="prompt-error">{message}</div>}
        <fieldset className="category-dialog-colours">
          <legend className="prompt-label">{t`Colour`}</legend>
          {CATEGORY_COLOURS.map((c) => (
            <button
              key={c}
              type="button"
              className={`category-colour${c === color ? " category-colour-picked" : ""}`}
              style={{ background: c }}
              aria-label={c}
              aria-pressed={c === color}
              onClick={() => setColor(c)}
            />
          ))}
        </fieldset>
        <div className="category-dialog-preview" style={{ color }}>
          {existing?.emoji ?? DEFAULT_CATEGORY_EMOJI} {name.trim() || t`Text channels`}
        </div>
      </form>
    </Modal>
  );
}

export const openCreateChannel = (serverId: string) => openModal(CreateChannelDialog, { serverId });
export const openCategoryDialog = (serverId: string, categoryId?: string) => openModal(CategoryDialog, { serverId, categoryId });
