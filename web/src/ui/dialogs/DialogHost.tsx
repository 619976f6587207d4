import { Fragment, useEffect, useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { Modal } from "./Modal";
import { dismissRequest, registerDialogReceiver, type ConfirmOptions, type DialogRequest, type PromptOptions } from "./dialogRequests";

export function DialogHost() {
  const [shown, setShown] = useState<{ request: DialogRequest; seq: number } | null>(null);
  const current = useRef<DialogRequest | null>(null);
  const seq = useRef(0);

  useEffect(() => {
    const unregister = registerDialogReceiver((r) => {
      if (current.current) dismissRequest(current.current);
      current.current = r;
      setShown({ request: r, seq: ++seq.current });
    });
    return () => {
      unregister();
      if (current.current) dismissRequest(current.current);
      current.current = null;
    };
  }, []);

  if (!shown) return null;
  const { request } = shown;
  const finish = (answer: () => void) => {
    answer();
    if (current.current === request) {
      current.current = null;
      setShown(null);
    }
  };
  return <Fragment key={shown.seq}>{renderRequest(request, finish)}</Fragment>;
}

function renderRequest(request: DialogRequest, finish: (answer: () => void) => void) {
  if (request.kind === "confirm") {
    return <ConfirmDialog opts={request.opts} onAnswer={(v) => finish(() => request.answer(v))} />;
  }
  return <PromptDialog opts={request.opts} onAnswer={(v) => finish(() => request.answer(v))} />;
}

function ConfirmDialog({ opts, onAnswer }: { opts: ConfirmOptions; onAnswer: (v: boolean) => void }) {
  const { t } = useLingui();
  const no = () => onAnswer(false);
  return (
    <Modal isOpen size="sm" title={opts.title} onClose={no} footer={
      <>
        <button type="button" className="button" onClick={no}>
          {opts.cancelLabel ?? t`Cancel`}
        </button>
        <button
          type="button"
          data-autofocus
          className={`button ${opts.destructive ? "button-danger" : "button-primary"}`}
          onClick={() => onAnswer(true)}
        >
          {opts.confirmLabel ?? t`Confirm`}
        </button>
      </>
    }>
      {typeof opts.body === "string" ? <p className="dialog-text">{opts.body}</p> : opts.body}
    </Modal>
  );
}

function PromptDialog({ opts, onAnswer }: { opts: PromptOptions; onAnswer: (v: string | undefined) => void }) {
  const { t } = useLingui();
  const [value, setValue] = useState(opts.initialValue ?? "");
  const [error, setError] = useState<string | null>(null);
  const over = opts.maxLength !== undefined && value.length > opts.maxLength;
  const submit = () => {
    if (over) return;
    const trimmed = value.trim();
    if (!trimmed && !opts.allowEmpty) {
      setError(t`This can't be empty.`);
      return;
    }
    const problem = opts.validate?.(trimmed);
    if (problem) {
      setError(problem);
      return;
    }
    onAnswer(trimmed);
  };
  const cancel = () => onAnswer(undefined);
  return (
    <Modal isOpen size="sm" title={opts.title} onClose={cancel} footer={
      <>
        <button type="button" className="button" onClick={cancel}>
          {opts.cancelLabel ?? t`Cancel`}
        </button>
        <button type="button" className="button button-primary" disabled={over} onClick={submit}>
          {opts.confirmLabel ?? t`Save`}
        </button>
      </>
    }>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        {opts.label && (
          <label className="prompt-label" htmlFor="dialog-prompt-input">
            {opts.label}
          </label>
        )}
        <input
          id="dialog-prompt-input"
          className="prompt-input"
          data-autofocus
          value={value}
          placeholder={opts.placeholder}
          aria-invalid={over || !!error}
          onFocus={(e) => e.currentTarget.select()}
          onChange={(e) => {
            setValue(e.target.value);
            setError(null);
          }}
        />
        <div className="prompt-meta">
          <span className={`prompt-message${error ? " prompt-error" : ""}`} role={error ? "alert" : undefined}>
            {error ?? opts.hint}
          </span>
          {opts.maxLength !== undefined && (
            <span className={over ? "prompt-counter-over" : undefined}>
              {value.length}/{opts.maxLength}
            </span>
          )}
        </div>
      </form>
    </Modal>
  );
}
