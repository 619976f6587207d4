// "Leaving Corvel": asked before a link to an untrusted host opens.
import { useStore } from "zustand";
import { Trans, useLingui } from "@lingui/react/macro";
import { Modal } from "../dialogs";
import { closeLinkDialog, externalLinkStore, openOutside, trustHost } from "./externalLink";
import "./overlays.css";

export function LinkDialog() {
  const { t } = useLingui();
  const link = useStore(externalLinkStore);
  const { isOpen, url, domain } = link;
  const open = () => {
    closeLinkDialog();
    openOutside(url);
  };
  return (
    <Modal
      isOpen={isOpen}
      onClose={closeLinkDialog}
      title={t`Leaving Corvel`}
      size="sm"
      footer={
        <div className="link-dialog-buttons">
          <button
            type="button"
            className="button button-secondary"
            onClick={() => {
              trustHost(domain);
              open();
            }}
          >
            {t`Always trust ${link.domain}`}
          </button>
          <span className="link-dialog-gap" />
          <button type="button" className="button button-secondary" onClick={closeLinkDialog}>
            {t`Stay here`}
          </button>
          <button type="button" className="button button-primary" data-autofocus onClick={open}>
            {t`Open link`}
          </button>
        </div>
      }
    >
      <p className="link-dialog-text">
        <Trans>
          This link goes to <strong>{link.domain}</strong>, which is outside Corvel. Only continue if you trust it.
        </Trans>
      </p>
      <div className="link-dialog-url">{url}</div>
    </Modal>
  );
}
