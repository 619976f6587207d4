// The soft prompt's dialog: three ways out, and while turning notifications on it stays put.
import { Trans, useLingui } from "@lingui/react/macro";
import { Modal, showErrorToast } from "../ui/dialogs";
import { closePushPrompt, pushPromptState, settlePushPrompt, usePushPrompt } from "./pushPrompt";
import { enablePushNotifications } from "./webPush";
import "./pushPrompt.css";

export function PushPrompt() {
  const { t } = useLingui();
  const open = usePushPrompt((s) => s.open);
  const working = usePushPrompt((s) => s.working);
  const close = () => {
    if (!pushPromptState.getState().working) closePushPrompt();
  };
  const turnOn = async () => {
    pushPromptState.setState({ working: true });
    try {
      const result = await enablePushNotifications();
      if (result !== "default") settlePushPrompt();
      if (result === "denied") showErrorToast(t`Notifications are blocked for Corvel in your browser settings.`);
    } catch {
      showErrorToast(t`Couldn't turn on notifications. You can try again in Settings.`);
    } finally {
      closePushPrompt();
    }
  };
  return (
    <Modal
      isOpen={open}
      onClose={close}
      dismissable={!working}
      size="sm"
      title={t`Get notified when someone replies?`}
      footer={
        <div className="push-prompt-buttons">
          <button type="button" className="button button-secondary" disabled={working} onClick={close}>
            {t`Not now`}
          </button>
          <button type="button" className="button button-primary" data-autofocus disabled={working} onClick={() => void turnOn()}>
            {working ? t`Just a sec…` : t`Turn them on`}
          </button>
        </div>
      }
    >
      <div className="push-prompt" data-push-prompt>
        <p>
          <Trans>
            We'll let you know when someone <strong>mentions you</strong>, <strong>replies to you</strong>, or sends you a{" "}
            <strong>direct message</strong> — and nothing else. No digests, no "come back and see what's new".
          </Trans>
        </p>
        <p className="push-prompt-note">{t`You can change this any time in Settings.`}</p>
        <button
          type="button"
          className="push-prompt-never"
          disabled={working}
          onClick={() => {
            settlePushPrompt();
            closePushPrompt();
          }}
        >
          {t`Don't ask again`}
        </button>
      </div>
    </Modal>
  );
}
