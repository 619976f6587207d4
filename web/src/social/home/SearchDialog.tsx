// The narrow window's search: friends and direct messages that match, each opening its
// conversation (a matching message with `msg=` so the page jumps to it).
import { useNavigate } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { Modal } from "../../ui/dialogs";
import type { HostedModalProps } from "../../ui/overlays";
import { UserAvatar } from "../UserAvatar";
import { useDMSearch } from "../useDMSearch";
import { chatTime, dmPath } from "./homeModel";
import { matchingMessagesText, moreMessagesText } from "./homeTexts";
import { EmojiText } from "../../ui/emoji";

const MATCHES_SHOWN = 3;

export function SearchDialog({ isOpen, onClose }: HostedModalProps) {
  const { t, i18n } = useLingui();
  const navigate = useNavigate();
  const s = useDMSearch();
  const open = (path: string) => {
    onClose();
    void navigate(path);
  };
  let body: React.ReactNode;
  if (!s.query) {
    body = (
      <div className="fv-empty">
        <h3>{t`Search your friends and messages.`}</h3>
        <p>{t`Start typing a name, a username, or something someone said.`}</p>
      </div>
    );
  } else if (s.isSearching) {
    body = <p role="status">{t`Searching…`}</p>;
  } else if (s.failed) {
    body = (
      <div className="fv-empty">
        <p>{t`Search isn't working right now.`}</p>
        <button type="button" className="fv-action" onClick={() => s.setQuery(s.query)}>
          {t`Try again`}
        </button>
      </div>
    );
  } else if (s.users.length === 0 && s.conversations.length === 0) {
    body = (
      <div className="fv-empty">
        <h3>{t`Nothing matches that.`}</h3>
        <p>{t`Try a different word.`}</p>
      </div>
    );
  } else {
    body = (
      <>
        {s.users.length > 0 && (
          <section className="sd-section">
            <h3>{t`Friends`}</h3>
            {s.users.map((u) => (
              <button key={u.userId} type="button" className="fv-row" onClick={() => open(dmPath({ id: u.userId, username: u.username }))}>
                <UserAvatar user={{ id: u.userId, avatarUrl: u.avatarUrl, name: u.name }} size="sm" showStatus />
                <span className="fv-row-name"><EmojiText text={u.name || u.username} /></span>
                {u.isFriend && <span className="sd-friend">{t`FRIEND`}</span>}
              </button>
            ))}
          </section>
        )}
        {s.conversations.length > 0 && (
          <section className="sd-section">
            <h3>{t`Messages`}</h3>
            {s.conversations.map((c) => {
              const shown = c.matchingMessages.slice(0, MATCHES_SHOWN);
              const rest = { n: Math.max(0, (c.messageCount ?? c.matchingMessages.length) - shown.length) };
              return (
                <div key={c.userId} className="sd-conversation">
                  <div className="sd-conversation-head">
                    <UserAvatar user={{ id: c.userId, avatarUrl: c.avatarUrl, name: c.name }} size="sm" />
                    <span className="fv-row-name"><EmojiText text={c.name || c.username} /></span>
                    <span className="fv-row-line">{matchingMessagesText({ n: c.messageCount ?? c.matchingMessages.length })}</span>
                  </div>
                  {shown.map((m) => (
                    <button key={m.messageId} type="button" className="sd-match" onClick={() => open(dmPath({ id: c.userId, username: c.username }, m.messageId))}>
                      <span className="sd-match-text">{m.contentPreview}</span>
                      <span className="sd-match-time">{chatTime(m.timestamp, i18n.locale)}</span>
                    </button>
                  ))}
                  {rest.n > 0 && <span className="sd-more">{moreMessagesText(rest)}</span>}
                </div>
              );
            })}
          </section>
        )}
      </>
    );
  }
  return (
    <Modal isOpen={isOpen} onClose={onClose} title={t`Search`} fullScreenOnMobile>
      <input
        className="fv-search-input"
        autoFocus
        placeholder={t`Friends and messages`}
        aria-label={t`Friends and messages`}
        onChange={(e) => s.setQuery(e.target.value)}
      />
      <div className="sd-results">{body}</div>
    </Modal>
  );
}
