// The user's own emoji, as the settings' emoji page shows them: the list with rename and
// delete, and adding one (a still image can be cropped first).
import { useEffect, useRef, useState, type FormEvent } from "react";
import { useLingui } from "@lingui/react/macro";
import { openConfirmDialog, openPromptDialog, showErrorToast } from "../../ui/dialogs";
import { ImageCropper } from "../send/ImageCropper";
import {
  EMOJI_NAME_MAX,
  addPersonal,
  checkEmojiFile,
  deletePersonal,
  emojiFileKind,
  emojiNameChars,
  loadPersonalEmoji,
  nameFromFile,
  normaliseEmojiName,
  personalStatusText,
  renamePersonal,
  usePersonalEmoji,
} from "./personalEmoji";
import type { CustomEmojiRecord } from "./types";
import "./personalEmojiManager.css";

const ACCEPT = ".png,.gif,.jpg,.jpeg,.webp";

type Notice = { ok: boolean; text: string } | null;

export function PersonalEmojiManager() {
  const { t } = useLingui();
  const { list, status } = usePersonalEmoji();
  const [file, setFile] = useState<File | null>(null);
  const [name, setName] = useState("");
  const [cropping, setCropping] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<Notice>(null);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    void loadPersonalEmoji();
  }, []);
  useEffect(
    () => () => {
      if (cropping) URL.revokeObjectURL(cropping);
    },
    [cropping],
  );

  const choose = (chosen: File | undefined) => {
    if (input.current) input.current.value = "";
    if (!chosen) return;
    const refused = checkEmojiFile(chosen);
    if (refused) {
      setFile(null);
      return setNotice({ ok: false, text: refused });
    }
    setNotice(null);
    setFile(chosen);
    if (!name) setName(nameFromFile(chosen.name));
    // A GIF would lose its frames in the cropper.
    if (emojiFileKind(chosen.name) === "still") setCropping(URL.createObjectURL(chosen));
  };

  const cropped = (data: Blob) => {
    setCropping(null);
    if (!file) return;
    const base = file.name.replace(/\.[^.]*$/, "") || "emoji";
    setFile(new File([data], `${base}.jpg`, { type: "image/jpeg" }));
  };

  const add = async (e: FormEvent) => {
    e.preventDefault();
    if (!file || busy) return;
    setBusy(true);
    const r = await addPersonal(name, file);
    setBusy(false);
    setNotice({ ok: r.ok, text: r.text });
    if (r.ok) {
      setFile(null);
      setName("");
    }
  };

  const rename = async (emoji: CustomEmojiRecord) => {
    const next = await openPromptDialog({
      title: t`Rename emoji`,
      label: t`Name`,
      hint: t`Messages that already use it will show the new name.`,
      initialValue: emoji.name,
      maxLength: EMOJI_NAME_MAX,
      confirmLabel: t`Rename`,
      validate: (v) => (normaliseEmojiName(v) ? null : t`Letters, numbers and underscores only.`),
    });
    if (next === undefined) return;
    const r = await renamePersonal(emoji.id, next);
    if (!r.ok) showErrorToast(r.text);
  };

  const remove = async (emoji: CustomEmojiRecord) => {
    const name = emoji.name;
    const sure = await openConfirmDialog({ title: t`Delete :${name}:?`, confirmLabel: t`Delete`, destructive: true });
    if (!sure) return;
    const r = await deletePersonal(emoji.id);
    if (!r.ok) showErrorToast(r.text);
  };

  const statusText = personalStatusText(status);
  return (
    <section className="personal-emoji" aria-label={t`Your emoji`} data-status={status}>
      <h2 className="personal-emoji-title">{t`Your emoji`}</h2>
      {statusText && (
        <div className="personal-emoji-status" role={status === "error" ? "alert" : undefined}>
          <p>{statusText}</p>
          {status === "error" && (
            <button type="button" className="button" onClick={() => void loadPersonalEmoji()}>
              {t`Try again`}
            </button>
          )}
        </div>
      )}
      {status === "ready" && (
        <>
          <ul className="personal-emoji-list">
            {list.map((e) => (
              <li key={e.id} className="personal-emoji-row" data-emoji-id={e.id}>
                <img src={e.url} alt={`:${e.name}:`} width={32} height={32} />
                <span className="personal-emoji-name">:{e.name}:</span>
                <button type="button" className="button" onClick={() => void rename(e)}>
                  {t`Rename`}
                </button>
                <button type="button" className="button button-danger" onClick={() => void remove(e)}>
                  {t`Delete`}
                </button>
              </li>
            ))}
          </ul>
          <form className="personal-emoji-add" onSubmit={(e) => void add(e)}>
            <input ref={input} type="file" accept={ACCEPT} aria-label={t`Choose an image`} onChange={(e) => choose(e.target.files?.[0])} />
            <label className="personal-emoji-field">
              <span>{t`Name`}</span>
              <input value={name} maxLength={EMOJI_NAME_MAX} onChange={(e) => setName(emojiNameChars(e.target.value))} />
            </label>
            <p className="personal-emoji-hint">{t`Letters, numbers and underscores. This is what people type between colons.`}</p>
            <button type="submit" className="button button-primary" disabled={!file || busy}>
              {t`Add emoji`}
            </button>
          </form>
        </>
      )}
      {notice && (
        <p className={`personal-emoji-notice${notice.ok ? "" : " personal-emoji-notice--error"}`} role="status">
          {notice.text}
        </p>
      )}
      {cropping && <ImageCropper isOpen image={cropping} shape="rect" aspect={1} onApply={cropped} onCancel={() => setCropping(null)} />}
    </section>
  );
}
