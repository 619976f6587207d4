// The message box under a conversation: text with suggestions and formatting, files, voice
// messages, replies and edits, and the typing indicator.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type ClipboardEvent, type DragEvent, type KeyboardEvent } from "react";
import { useLingui } from "@lingui/react/macro";
import { apiErrorMessage } from "../../core/api/apiError";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { authState, useAuthState } from "../../core/session/authState";
import { formatTimeoutRemaining, getServerState, useMyTimeoutRemaining, usePermission } from "../../servers";
import { showError, showErrorToast } from "../../ui/dialogs";
import { EmojiInk } from "../../ui/emoji";
import { BellOffIcon, CloseIcon, EmojiIcon, PlusIcon, SendIcon, StickerIcon } from "../../ui/icons";
import { closeContextMenu, MenuItem, openContextMenu } from "../../ui/overlays";
import { MarkdownRenderer } from "../markup";
import { clearDraft, getDraft, saveDraft } from "../send/drafts";
import { attachPermissionNotice, checkComposerFiles } from "../send/fileChecks";
import type { UploadOptions } from "../send/uploadService";
import type { Attachment, Message } from "../store/types";
import { ComposerTray, type UploadEntry } from "./ComposerTray";
import { onComposerFocusRequest } from "./composerFocus";
import { composerHooks } from "./composerHooks";
import { replyAuthor, replyPreview, slowmodeText } from "./composerTexts";
import { FormattingGuide, type GuideRow } from "./FormattingGuide";
import { applyEdit, formatEdit, isApplePlatform, MARKERS, type FormatAction } from "./formatting";
import { runSlashCommand } from "./slashCommands";
import { toolIcon, toolName, toolTip } from "./toolbar";
import { SuggestionList, useSuggestions } from "./SuggestionList";
import { bumpFrecent, insertOption, type SuggestionOption } from "./suggestions";
import { createTypingSender, emitTypingStart, emitTypingStop, typingKey, typingText, useTypingUsers } from "./typing";
import { VoiceRecorder } from "./VoiceRecorder";
import { EXPRESSION_BUTTON_ATTR, ExpressionPicker } from "../emoji/ExpressionPicker";
import { close as closePicker, setActiveComposer, toggle as togglePicker } from "../emoji/expressionPicker";
import type { EmojiPick, StickerRecord } from "../emoji/types";
import "./composer.css";

export type ChatInputProps = {
  onSendMessage: (
    text: string,
    replyToId: string | null,
    files: File[],
    stickerIds: string[],
    silent: boolean,
    externalStickers: { id: string; name: string; url: string }[],
  ) => Promise<unknown> | void;
  onEditMessage: (messageId: string, text: string, keptUrls?: readonly string[] | null) => Promise<unknown> | void;
  onFileChange: (files: File[], text: string, replyToId: string | null, options: UploadOptions, silent: boolean) => Promise<unknown> | void;
  replyingTo: Message | null;
  setReplyingTo: (message: Message | null) => void;
  editingMessage: Message | null;
  setEditingMessage: (message: Message | null) => void;
  droppedFiles: File[];
  setDroppedFiles: (files: File[]) => void;
  placeholder?: string;
  /** The server channel, or null in a direct conversation. */
  currentChannel: { id: string; name?: string | null; type?: string | null; serverId?: string | null } | null;
  /** The peer in a direct conversation. */
  peerId?: string | null;
  draftKey?: string;
  onTypingStart?: () => void;
  onTypingStop?: () => void;
  slowmodeRemaining?: number;
  /** The forum post a thread's composer answers in. */
  threadPostId?: string | null;
  /** Files are being dragged over the conversation. */
  isDraggingOver?: boolean;
};

const MAX_BOX_PX = 320;
const RESEND_WAIT_S = 60;
const EVERYONE = /(^|[^\w])@(everyone|here)(?![\w])/i;

/** Lines in the text, counted in place: this runs on every key. */
function lineCount(text: string): number {
  let n = 1;
  for (let i = text.indexOf("\n"); i !== -1; i = text.indexOf("\n", i + 1)) n++;
  return n;
}

const sameFile = (a: File, b: File) => a.name === b.name && a.size === b.size && a.lastModified === b.lastModified;
const errorText = (e: unknown) => (e instanceof Error ? e.message : typeof e === "string" ? e : "");

const TOOLBAR: { action: FormatAction; marker: string; key?: string }[] = [
  { action: "bold", marker: MARKERS.bold, key: "B" },
  { action: "italic", marker: MARKERS.italic, key: "I" },
  { action: "underline", marker: MARKERS.underline, key: "U" },
  { action: "strike", marker: MARKERS.strike },
  { action: "spoiler", marker: MARKERS.spoiler },
  { action: "code", marker: "`" },
  { action: "quote", marker: ">" },
  { action: "link", marker: "[ ](…)" },
];

export function ChatInput(props: ChatInputProps) {
  const { t } = useLingui();
  const { currentChannel, peerId = null, replyingTo, setReplyingTo, editingMessage, setEditingMessage } = props;
  const serverId = currentChannel?.serverId ?? null;
  const channelId = currentChannel?.id ?? null;
  const isDM = !currentChannel;
  const draftKey = props.draftKey ?? channelId ?? peerId ?? "";
  const box = useRef<HTMLTextAreaElement>(null);
  const picker = useRef<HTMLInputElement>(null);

  const [text, setText] = useState("");
  const [files, setFiles] = useState<File[]>([]);
  const [progress, setProgress] = useState<UploadEntry[] | null>(null);
  const abort = useRef<AbortController | null>(null);
  const [sending, setSending] = useState(false);
  const [silent, setSilent] = useState(false);
  const [kept, setKept] = useState<Attachment[] | null>(null);
  const [guideOpen, setGuideOpen] = useState(false);
  const [recording, setRecording] = useState(false);
  // The draft set aside while a message is edited.
  const stash = useRef<string | null>(null);
  const restoredKey = useRef<string | null>(null);

  const emailVerified = useAuthState((s) => s.emailVerified);
  const send = usePermission(serverId, "SEND_MESSAGES", channelId);
  const attach = usePermission(serverId, "ATTACH_FILES", channelId);
  const admin = usePermission(serverId, "ADMINISTRATOR");
  const canSend = isDM || send.can || send.isLoading;
  const canAttach = isDM || attach.can || attach.isLoading;
  const timeoutLeft = useMyTimeoutRemaining(serverId);
  const slowmode = props.slowmodeRemaining ?? 0;
  const game = useSyncExternalStore(composerHooks.onPlayingGameChange, composerHooks.getPlayingGame);

  const suggestions = useSuggestions({ serverId, isDM });

  // --- Typing ---
  const typingTarget = useMemo(() => ({ serverId, channelId, threadPostId: props.threadPostId ?? null, peerId }), [serverId, channelId, props.threadPostId, peerId]);
  const onTypingStart = props.onTypingStart;
  const onTypingStop = props.onTypingStop;
  const typing = useMemo(
    () =>
      createTypingSender(
        () => (onTypingStart ? onTypingStart() : emitTypingStart(typingTarget)),
        () => (onTypingStop ? onTypingStop() : emitTypingStop(typingTarget)),
      ),
    [typingTarget, onTypingStart, onTypingStop],
  );
  useEffect(() => () => typing.stop(), [typing]);

  // --- Drafts ---
  useEffect(() => {
    const d = getDraft(draftKey);
    restoredKey.current = draftKey;
    setText(d.text);
    setFiles(d.files);
    setReplyingTo((d.replyTo as unknown as Message | null) ?? null);
    // Restored once per conversation.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [draftKey]);
  useEffect(() => {
    // The render that follows a switch still holds the old conversation's state.
    if (restoredKey.current === draftKey) {
      restoredKey.current = null;
      return;
    }
    if (editingMessage) return;
    saveDraft(draftKey, text, replyingTo as unknown as Record<string, unknown> | null, files);
  }, [draftKey, text, replyingTo, files, editingMessage]);

  // --- Focus ---
  // Taken in the commit that follows the ask (an edit's text, a reply's bar), before the next
  // key can arrive, with the caret at the end of what the box then holds.
  const focusWanted = useRef(false);
  const [, askFocus] = useState(0);
  const focusBox = useCallback(() => {
    focusWanted.current = true;
    askFocus((n) => n + 1);
  }, []);
  useLayoutEffect(() => {
    if (!focusWanted.current) return;
    focusWanted.current = false;
    const b = box.current;
    if (!b || b.disabled) return;
    b.focus();
    b.setSelectionRange(b.value.length, b.value.length);
  });
  useEffect(() => onComposerFocusRequest(draftKey, focusBox), [draftKey, focusBox]);

  // --- Editing ---
  useEffect(() => {
    if (!editingMessage) return;
    if (stash.current === null) stash.current = box.current?.value ?? "";
    setText(editingMessage.content ?? "");
    setKept(editingMessage.attachments?.length ? [...editingMessage.attachments] : null);
    focusBox();
  }, [editingMessage, focusBox]);
  const endEdit = useCallback(() => {
    setEditingMessage(null);
    setKept(null);
    setText(stash.current ?? "");
    stash.current = null;
  }, [setEditingMessage]);

  // --- Growing box ---
  // Letting the height go to measure lays the page out once more, so it happens only when
  // the box may have to change: the text overflows it, has fewer characters or lines, the
  // width changed, or the placeholder (measured too) comes or goes.
  const measured = useRef({ length: 0, lines: 0, width: -1 });
  useLayoutEffect(() => {
    const b = box.current;
    if (!b) return;
    const was = measured.current;
    const now = { length: text.length, lines: lineCount(text), width: b.clientWidth };
    measured.current = now;
    const mayShrink = now.length === 0 || was.length === 0 || now.length < was.length || now.lines < was.lines || now.width !== was.width;
    if (!mayShrink && b.scrollHeight <= b.clientHeight) return;
    b.style.height = "auto";
    b.style.height = `${Math.min(b.scrollHeight, MAX_BOX_PX)}px`;
  }, [text]);

  // --- Files ---
  const addFiles = useCallback(
    (added: File[]) => {
      if (added.length === 0) return;
      if (!canAttach) {
        const n = attachPermissionNotice();
        void showError(n.title, n.text);
        return;
      }
      const { accepted, notices } = checkComposerFiles(added);
      for (const n of notices) void showError(n.title, n.text);
      setFiles((present) => [...present, ...accepted.filter((f) => !present.some((p) => sameFile(p, f)))]);
    },
    [canAttach],
  );
  const { droppedFiles, setDroppedFiles } = props;
  useEffect(() => {
    if (droppedFiles.length === 0) return;
    addFiles(droppedFiles);
    setDroppedFiles([]);
  }, [droppedFiles, setDroppedFiles, addFiles]);

  // --- Text changes ---
  const changed = (value: string, caret: number) => {
    setText(value);
    typing.change(value);
    suggestions.update(value.slice(0, caret));
  };

  const pick = (option: SuggestionOption) => {
    const b = box.current;
    if (!b) return;
    const caret = b.selectionStart ?? b.value.length;
    const start = suggestions.state.start;
    const next = insertOption(b.value, caret, start, option);
    if (option.key.startsWith("emoji:")) bumpFrecent(option.key.slice("emoji:".length));
    applyEdit(b, { start, end: caret, insert: next.text.slice(start, next.caret), selStart: next.caret, selEnd: next.caret });
    suggestions.close();
  };

  const format = (action: FormatAction) => {
    const b = box.current;
    if (!b) return;
    applyEdit(b, formatEdit(action, b.value, b.selectionStart, b.selectionEnd));
  };

  const insertGuideRow = (row: GuideRow) => {
    const b = box.current;
    setGuideOpen(false);
    if (!b) return;
    const at = b.selectionStart ?? b.value.length;
    const before = b.value.slice(0, at);
    const after = b.value.slice(b.selectionEnd ?? at);
    const lead = row.block && before && !before.endsWith("\n") ? "\n" : "";
    const tail = row.block && after && !after.startsWith("\n") ? "\n" : "";
    const insert = `${lead}${row.markup}${tail}`;
    applyEdit(b, { start: at, end: b.selectionEnd ?? at, insert, selStart: at + insert.length, selEnd: at + insert.length });
  };

  // --- Expressions ---
  const pickerKey = channelId ?? peerId;
  const insertEmoji = (p: EmojiPick) => {
    const b = box.current;
    if (!b) return;
    const start = b.selectionStart ?? b.value.length;
    const end = b.selectionEnd ?? start;
    applyEdit(b, { start, end, insert: p.emoji, selStart: start + p.emoji.length, selEnd: start + p.emoji.length });
    if (window.matchMedia?.("(pointer: coarse)").matches) closePicker();
  };
  const sendGif = (url: string) => {
    void Promise.resolve(props.onSendMessage(url, null, [], [], silent, [])).catch((e: unknown) => void showError(t`Send Failed`, errorText(e) || t`Error sending. Please try again.`));
  };
  const sendSticker = (sticker: StickerRecord) => {
    const reply = replyingTo;
    setReplyingTo(null);
    const own = sticker.serverId ? [sticker.id] : [];
    const external = sticker.serverId ? [] : [{ id: sticker.id, name: sticker.name, url: sticker.url }];
    void Promise.resolve(props.onSendMessage("", reply?.id ?? null, [], own, silent, external)).catch((e: unknown) => {
      if (reply) setReplyingTo(reply);
      void showError(t`Send Failed`, errorText(e) || t`Error sending. Please try again.`);
    });
  };

  // --- Sending ---
  const refuse = (title: string, body: string) => void showError(title, body);

  const submit = async () => {
    const raw = text;
    const editing = editingMessage;
    const hasKept = !!editing && !!kept && kept.length > 0;
    if (sending || timeoutLeft > 0) return;
    if (!raw.trim() && files.length === 0 && !hasKept) return;
    if (!editing && slowmode > 0) return;
    if (!emailVerified) return void showErrorToast(t`Verify your email to send messages.`);
    if (!canSend) return refuse(t`Permission Denied`, t`You don't have permission to send messages in this channel.`);
    if (files.length > 0 && !canAttach) return refuse(t`Permission Denied`, t`You don't have permission to attach files in this channel.`);
    if (serverId && composerHooks.suppressesEveryone(serverId) && !admin.can && EVERYONE.test(raw)) return refuse(t`Mention Disabled`, t`Server has disabled @everyone and @here.`);

    const reply = replyingTo;
    const sentFiles = files;
    const clearBox = () => {
      setText("");
      suggestions.close();
      typing.stop();
    };

    if (editing) {
      const original = editing.attachments ?? [];
      const keptNow = kept ?? [];
      const removed = keptNow.length !== original.length;
      setSending(true);
      try {
        await props.onEditMessage(editing.id, raw, removed ? keptNow.map((a) => a.url).filter((u): u is string => !!u) : undefined);
        endEdit();
      } catch (e) {
        // The editor stays open with the text; the view reports edit failures.
        void showError(t`Send Failed`, errorText(e) || t`Error sending. Please try again.`);
      } finally {
        setSending(false);
      }
      return;
    }

    let out = raw;
    if (raw.startsWith("/")) {
      clearBox();
      const outcome = await runSlashCommand(raw, { serverId, userId: authState.getState().user?.id ?? null });
      if (outcome.kind === "done") {
        clearDraft(draftKey);
        return;
      }
      out = outcome.text;
    }

    clearBox();
    clearDraft(draftKey);
    setFiles([]);
    setReplyingTo(null);
    closeContextMenu();
    setSending(true);
    try {
      if (sentFiles.length > 0) {
        const controller = new AbortController();
        abort.current = controller;
        setProgress(sentFiles.map((file) => ({ file, loaded: 0, total: file.size, status: "uploading" })));
        const patch = (index: number, change: Partial<UploadEntry>) => setProgress((list) => list && list.map((e, i) => (i === index ? { ...e, ...change } : e)));
        await props.onFileChange(sentFiles, out, reply?.id ?? null, {
          signal: controller.signal,
          onProgress: (index, loaded, total) => patch(index, { loaded, total }),
          onProcessing: (index) => patch(index, { status: "processing" }),
          onSettled: (r) => patch(r.index, { status: r.url ? "done" : r.error ? "error" : "done" }),
        }, silent);
      } else {
        await props.onSendMessage(out, reply?.id ?? null, [], [], silent, []);
      }
    } catch (e) {
      const why = errorText(e) || t`Error sending. Please try again.`;
      void showError(t`Send Failed`, why);
      setText((now) => now || raw);
      setFiles((now) => (now.length ? now : sentFiles));
      if (reply) setReplyingTo(reply);
    } finally {
      abort.current = null;
      setProgress(null);
      setSending(false);
    }
  };

  const sendVoice = async (file: File) => {
    const reply = replyingTo;
    setReplyingTo(null);
    const controller = new AbortController();
    abort.current = controller;
    setProgress([{ file, loaded: 0, total: file.size, status: "uploading" }]);
    try {
      await props.onFileChange([file], "", reply?.id ?? null, {
        signal: controller.signal,
        onProgress: (_i, loaded, total) => setProgress((l) => l && [{ ...l[0]!, loaded, total }]),
        onProcessing: () => setProgress((l) => l && [{ ...l[0]!, status: "processing" }]),
      }, silent);
    } catch (e) {
      if (reply) setReplyingTo(reply);
      throw e;
    } finally {
      abort.current = null;
      setProgress(null);
    }
  };

  // --- Keys ---
  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    const s = suggestions.state;
    if (s.visible && s.options.length > 0) {
      if (e.key === "ArrowDown" || e.key === "ArrowUp") {
        e.preventDefault();
        return suggestions.move(e.key === "ArrowDown" ? 1 : -1);
      }
      if ((e.key === "Enter" && !e.shiftKey) || e.key === "Tab") {
        e.preventDefault();
        const o = s.options[s.selectedIndex];
        if (o) pick(o);
        return;
      }
      if (e.key === "Escape") {
        e.preventDefault();
        return suggestions.close();
      }
    }
    if (e.key === "Escape") {
      if (editingMessage) {
        e.preventDefault();
        return endEdit();
      }
      if (replyingTo) {
        e.preventDefault();
        return setReplyingTo(null);
      }
    }
    const mod = isApplePlatform() ? e.metaKey : e.ctrlKey;
    if (mod && !e.altKey && !e.shiftKey) {
      const hit = TOOLBAR.find((b) => b.key && b.key.toLowerCase() === e.key.toLowerCase());
      if (hit) {
        e.preventDefault();
        return format(hit.action);
      }
    }
    if (e.key !== "Enter" || e.shiftKey) return;
    // An input method's Enter confirms its text; a held Enter must not send twice.
    if (e.nativeEvent.isComposing || e.keyCode === 229) return;
    e.preventDefault();
    if (e.repeat) return;
    void submit();
  };

  const onPaste = (e: ClipboardEvent<HTMLTextAreaElement>) => {
    const pasted = [...(e.clipboardData?.files ?? [])];
    if (pasted.length === 0) return;
    e.preventDefault();
    addFiles(pasted);
  };

  const onDrop = (e: DragEvent<HTMLTextAreaElement>) => {
    const dropped = [...(e.dataTransfer?.files ?? [])];
    if (dropped.length === 0) return;
    e.preventDefault();
    e.stopPropagation();
    addFiles(dropped);
  };

  // --- Menus ---
  const inviteAllowed = !!game && (isDM || (!!channelId && !props.threadPostId && currentChannel?.type !== "forum"));
  const sendInvite = async () => {
    const g = composerHooks.getPlayingGame();
    if (!g) return;
    const me = authState.getState().user;
    const nick = serverId ? getServerState().myMemberData[serverId]?.nickname : undefined;
    try {
      await apiFetch(API_ENDPOINTS.SEND_MESSAGE, {
        method: "POST",
        body: {
          content: "",
          ...(isDM ? { isDirect: true, receiverId: peerId } : { channelId, serverId }),
          senderId: me?.id,
          senderName: nick || me?.name || me?.username,
          timestamp: new Date().toISOString(),
          replyToId: null,
          attachmentIds: [],
          nonce: crypto.randomUUID(),
          playInvite: { appId: g.appId, coverHash: g.coverHash ?? "", steamAppId: g.steamAppId ?? "" },
        },
      });
    } catch (e) {
      showErrorToast(apiErrorMessage(e, t`Couldn't send the invite.`));
    }
  };
  const gameName = game?.name ?? "";
  const openPlusMenu = (el: HTMLElement) => {
    const r = el.getBoundingClientRect();
    openContextMenu({ clientX: r.left, clientY: r.top }, () => (
      <>
        <MenuItem onSelect={() => (canAttach ? picker.current?.click() : refuse(attachPermissionNotice().title, attachPermissionNotice().text))}>{t`Upload a File`}</MenuItem>
        <MenuItem onSelect={() => (canAttach ? setRecording(true) : refuse(attachPermissionNotice().title, attachPermissionNotice().text))}>{t`Record a Voice Message`}</MenuItem>
        {inviteAllowed && <MenuItem onSelect={() => void sendInvite()}>{t`Invite to play ${gameName}`}</MenuItem>}
        <MenuItem onSelect={() => setGuideOpen(true)}>{t`Formatting guide`}</MenuItem>
        <MenuItem onSelect={() => setSilent((s) => !s)}>{silent ? t`Send with notifications` : t`Send silently`}</MenuItem>
      </>
    ));
  };

  // --- Typing indicator ---
  const indicatorKey = isDM ? peerId : channelId ? typingKey(channelId, props.threadPostId) : null;
  const typers = useTypingUsers(indicatorKey);
  const typingLine = typingText(typers.map((u) => u.displayName || u.userName));

  // --- Blocked states ---
  if (serverId && timeoutLeft > 0) {
    const time = formatTimeoutRemaining(timeoutLeft);
    return (
      <div className="chat-input chat-input--blocked">
        <p className="chat-input__blocked">{t`You're timed out. You can chat again in ${time}.`}</p>
      </div>
    );
  }
  if (!emailVerified) return <UnverifiedBox />;

  const label = !canSend
    ? t`You don't have permission to send messages in this channel`
    : props.isDraggingOver
      ? t`Drop files to attach`
      : (props.placeholder ?? (currentChannel?.name ? t`Message #${currentChannel.name}` : t`Message`));
  const status = editingMessage ? t`Escape to cancel · Enter to save` : slowmode > 0 ? slowmodeText(slowmode) : "";
  const preview = replyingTo ? replyPreview(replyingTo) : null;
  const author = replyingTo ? replyAuthor(replyingTo) : "";

  return (
    <div className="chat-input">
      <ExpressionPicker channelId={pickerKey} serverId={serverId} onEmoji={insertEmoji} onGif={sendGif} onSticker={sendSticker} />
      {suggestions.state.visible && <SuggestionList state={suggestions.state} onPick={pick} anchor={box.current} />}
      {editingMessage ? (
        <div className="chat-input__bar">
          <span>{t`Editing message`}</span>
          <button type="button" className="chat-input__bar-close" aria-label={t`Cancel edit`} data-tip={t`Cancel edit`} onClick={endEdit}>
            <CloseIcon />
          </button>
        </div>
      ) : replyingTo && preview ? (
        <div className="chat-input__bar">
          <span className="chat-input__bar-text">
            {t`Replying to`} <b>{author}</b>
            {"markup" in preview ? (
              <>
                {" — "}
                <MarkdownRenderer content={preview.markup} surface="compact" />
              </>
            ) : preview.plain ? (
              ` — ${preview.plain}`
            ) : null}
          </span>
          <button type="button" className="chat-input__bar-close" aria-label={t`Cancel reply`} data-tip={t`Cancel reply`} onClick={() => setReplyingTo(null)}>
            <CloseIcon />
          </button>
        </div>
      ) : null}
      <ComposerTray
        files={files}
        onRemove={(i) => setFiles((list) => list.filter((_, j) => j !== i))}
        onAddMore={() => picker.current?.click()}
        progress={progress}
        onCancelUpload={() => abort.current?.abort()}
        kept={editingMessage ? kept : null}
        onRemoveKept={(url) => setKept((list) => (list ?? []).filter((a) => a.url !== url))}
      />
      <div className="chat-input__toolbar" role="toolbar" aria-label={t`Formatting`}>
        {TOOLBAR.map((b) => {
          const Glyph = toolIcon(b.action);
          return (
            <button key={b.action} type="button" className={`chat-input__tool chat-input__tool--${b.action}`} aria-label={toolName(b.action)} data-tip={toolTip(b.action, b.marker, b.key)} onMouseDown={(e) => e.preventDefault()} onClick={() => format(b.action)}>
              <Glyph />
            </button>
          );
        })}
      </div>
      {recording ? (
        <VoiceRecorder onSend={sendVoice} onClose={() => setRecording(false)} />
      ) : (
        <div className="chat-input__row">
          <button type="button" className="chat-input__plus" aria-label={t`Upload and more`} data-tip={t`Upload and more`} onClick={(e) => openPlusMenu(e.currentTarget)}>
            <PlusIcon />
          </button>
          <div className="chat-input__field">
            <textarea
              ref={box}
              rows={1}
              aria-label={label}
              placeholder={label}
              value={text}
              disabled={!canSend}
              onChange={(e) => changed(e.target.value, e.target.selectionStart ?? e.target.value.length)}
              onSelect={(e) => {
                const b = e.currentTarget;
                if (b.selectionStart === b.selectionEnd) suggestions.update(b.value.slice(0, b.selectionStart));
              }}
              onKeyDown={onKeyDown}
              onFocus={() => setActiveComposer(pickerKey)}
              onPaste={onPaste}
              onDrop={onDrop}
              onBlur={() => suggestions.close()}
            />
            <EmojiInk text={text} field={box} />
          </div>
          {composerHooks.typingCompanion(box.current)}
          {status && <span className="chat-input__status">{status}</span>}
          {silent && (
            <span className="chat-input__silent" aria-label={t`Send silently`} data-tip={t`Send silently`}>
              <BellOffIcon />
            </span>
          )}
          {pickerKey && (
            <div className="chat-input__expressions">
              <button type="button" className="chat-input__expression" {...{ [EXPRESSION_BUTTON_ATTR]: "gif" }} aria-label={t`Open GIF picker`} data-tip={t`Open GIF picker`} onClick={() => togglePicker(pickerKey, "gif")}>
                GIF
              </button>
              <button type="button" className="chat-input__expression" {...{ [EXPRESSION_BUTTON_ATTR]: "sticker" }} aria-label={t`Open sticker picker`} data-tip={t`Open sticker picker`} onClick={() => togglePicker(pickerKey, "sticker")}>
                <StickerIcon />
              </button>
              <button type="button" className="chat-input__expression" {...{ [EXPRESSION_BUTTON_ATTR]: "emoji" }} aria-label={t`Select emoji`} data-tip={t`Select emoji`} onClick={() => togglePicker(pickerKey, "emoji")}>
                <EmojiIcon />
              </button>
            </div>
          )}
          <button type="button" className="chat-input__send" aria-label={editingMessage ? t`Save` : t`Send`} disabled={sending} onClick={() => void submit()}>
            <SendIcon />
          </button>
        </div>
      )}
      <input
        ref={picker}
        type="file"
        multiple
        hidden
        onChange={(e) => {
          addFiles([...(e.target.files ?? [])]);
          e.target.value = "";
        }}
      />
      <div className="typing-indicator" aria-live="polite">
        {typingLine && (
          <>
            <span className="typing-indicator__dots" aria-hidden>
              <i />
              <i />
              <i />
            </span>
            <span className="typing-indicator__text">{typingLine}</span>
          </>
        )}
      </div>
      {guideOpen && <FormattingGuide isOpen onClose={() => setGuideOpen(false)} onInsert={insertGuideRow} />}
    </div>
  );
}

function UnverifiedBox() {
  const { t } = useLingui();
  const [state, setState] = useState<"idle" | "sending" | "sent">("idle");
  const [left, setLeft] = useState(0);
  useEffect(() => {
    if (left <= 0) return;
    const timer = setTimeout(() => setLeft((n) => n - 1), 1000);
    return () => clearTimeout(timer);
  }, [left]);
  const sendLink = async () => {
    const email = authState.getState().user?.email ?? "";
    setState("sending");
    try {
      await apiFetch(API_ENDPOINTS.AUTH_RESEND_VERIFICATION, { method: "POST", body: { email }, auth: false });
      setState("sent");
      setLeft(RESEND_WAIT_S);
    } catch {
      setState("idle");
      showErrorToast(t`Couldn't send verification email. Try again in a moment.`);
    }
  };
  const counting = state === "sent" && left > 0;
  return (
    <div className="chat-input chat-input--blocked">
      <p className="chat-input__blocked">{t`Verify your email to start chatting.`}</p>
      {state === "sent" && <p className="chat-input__blocked-note">{t`Verification email sent. Check your inbox.`}</p>}
      <button type="button" className="chat-input__verify" disabled={state === "sending" || counting} onClick={() => void sendLink()}>
        {counting ? t`Sent — resend in ${left}s` : t`Send link`}
      </button>
    </div>
  );
}
