// The suggestion list over the box and the state behind it: options per trigger, the
// member search 300 ms after typing stops, and keyboard selection.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { getServerState, PermissionStore, isDefaultRole } from "../../servers";
import { composerHooks } from "./composerHooks";
import {
  channelOptions,
  commandOptions,
  detectTrigger,
  emojiIndex,
  emojiOptions,
  friendOptions,
  highlight,
  memberOptions,
  readFrecent,
  roleOptions,
  searchMembers,
  type SuggestionOption,
  type SuggestionType,
  type Trigger,
} from "./suggestions";

export const MEMBER_SEARCH_DELAY_MS = 300;

export type SuggestionState = { type: SuggestionType | null; query: string; start: number; options: SuggestionOption[]; selectedIndex: number; visible: boolean };

const CLOSED: SuggestionState = { type: null, query: "", start: 0, options: [], selectedIndex: 0, visible: false };

export type SuggestionScope = { serverId: string | null; isDM: boolean };

function serverRoles(serverId: string) {
  const seed = PermissionStore.permissionState.getState().permissionSeeds[serverId];
  return (seed?.roles ?? []).filter((r) => !isDefaultRole(r)).map((r) => ({ id: r.id, name: r.name, color: r.color }));
}

/** The options a trigger offers at once (the member search comes later). */
function immediateOptions(trigger: Trigger, scope: SuggestionScope, onIndex: () => void): SuggestionOption[] {
  const { type, query } = trigger;
  const serverId = scope.serverId;
  if (type === "command") return commandOptions(query, !!serverId);
  if (type === "channel" || type === "voice-channel") return serverId ? channelOptions(query, getServerState().serverChannels[serverId] ?? [], type === "voice-channel") : [];
  if (type === "emoji") {
    return emojiOptions(
      query,
      {
        personal: composerHooks.personalEmoji(),
        server: serverId ? composerHooks.serverEmoji(serverId) : [],
        other: composerHooks.otherServerEmoji(serverId),
        standard: emojiIndex(onIndex),
      },
      readFrecent(),
    );
  }
  if (scope.isDM || !serverId) return friendOptions(query, composerHooks.friends());
  return query ? [] : roleOptions("", serverRoles(serverId));
}

export function useSuggestions(scope: SuggestionScope) {
  const [state, setState] = useState<SuggestionState>(CLOSED);
  const search = useRef<{ timer: ReturnType<typeof setTimeout> | null; abort: AbortController | null }>({ timer: null, abort: null });
  const last = useRef<{ before: string } | null>(null);
  // The text a closed list was closed on: the same text does not open it again.
  const dismissed = useRef<string | null>(null);

  const cancelSearch = () => {
    if (search.current.timer) clearTimeout(search.current.timer);
    search.current.abort?.abort();
    search.current = { timer: null, abort: null };
  };

  const close = useCallback(() => {
    cancelSearch();
    dismissed.current = last.current?.before ?? null;
    last.current = null;
    setState(CLOSED);
  }, []);

  const update = useCallback(
    (before: string) => {
      if (before === dismissed.current) return;
      dismissed.current = null;
      last.current = { before };
      const trigger = detectTrigger(before);
      cancelSearch();
      if (!trigger) return setState(CLOSED);
      const show = (options: SuggestionOption[]) =>
        setState((s) => ({ type: trigger.type, query: trigger.query, start: trigger.start, options, selectedIndex: s.type === trigger.type && s.query === trigger.query ? Math.min(s.selectedIndex, Math.max(0, options.length - 1)) : 0, visible: options.length > 0 }));
      const again = () => {
        if (last.current?.before === before) update(before);
      };
      const options = immediateOptions(trigger, scope, again);
      const serverId = scope.serverId;
      if (trigger.type === "mention" && trigger.query && serverId && !scope.isDM) {
        // Nothing shows until the typing pauses.
        setState(CLOSED);
        search.current.timer = setTimeout(() => {
          const abort = new AbortController();
          search.current.abort = abort;
          const roles = roleOptions(trigger.query, serverRoles(serverId));
          searchMembers(serverId, trigger.query, abort.signal).then(
            (members) => {
              if (!abort.signal.aborted) show([...roles, ...memberOptions(members)]);
            },
            () => {
              if (!abort.signal.aborted) setState(CLOSED);
            },
          );
        }, MEMBER_SEARCH_DELAY_MS);
        return;
      }
      show(options);
    },
    [scope.serverId, scope.isDM],
  );

  useEffect(() => () => cancelSearch(), []);
  // Custom emoji lists load on the first ask: an open emoji list takes them in when they arrive.
  useEffect(
    () =>
      composerHooks.onCustomEmojiChange(() => {
        const before = last.current?.before;
        if (before !== undefined && detectTrigger(before)?.type === "emoji") update(before);
      }),
    [update],
  );

  const move = useCallback((delta: number) => {
    setState((s) => (s.options.length ? { ...s, selectedIndex: (s.selectedIndex + delta + s.options.length) % s.options.length } : s));
  }, []);

  return { state, update, close, move };
}

export type SuggestionListProps = { state: SuggestionState; onPick: (option: SuggestionOption) => void; anchor: HTMLElement | null };

export function SuggestionList({ state, onPick, anchor }: SuggestionListProps) {
  const { t } = useLingui();
  const list = useRef<HTMLDivElement>(null);
  const [below, setBelow] = useState(false);
  useLayoutEffect(() => {
    const top = anchor?.getBoundingClientRect().top ?? 0;
    setBelow(top < Math.min(320, (list.current?.offsetHeight ?? 0) + 8));
  }, [anchor, state.options.length]);
  useEffect(() => {
    list.current?.querySelector('[aria-selected="true"]')?.scrollIntoView?.({ block: "nearest" });
  }, [state.selectedIndex]);
  if (!state.visible || !state.type) return null;
  const label = { mention: t`Mention suggestions`, channel: t`Channel suggestions`, "voice-channel": t`Channel suggestions`, emoji: t`Emoji suggestions`, command: t`Command suggestions` }[state.type];
  let group = "";
  return (
    <div ref={list} className={`suggestion-list${below ? " is-below" : ""}`} role="listbox" aria-label={label}>
      {state.options.map((o, i) => {
        const header = o.group !== group ? (group = o.group) : null;
        return (
          <div key={o.key} role="presentation">
            {header && (
              <div className="suggestion-list__group" role="presentation">
                {header}
              </div>
            )}
            <div
              role="option"
              id={`suggestion-${i}`}
              aria-selected={i === state.selectedIndex}
              className={`suggestion-list__option${i === state.selectedIndex ? " is-selected" : ""}`}
              onMouseDown={(e) => {
                e.preventDefault();
                onPick(o);
              }}
            >
              {o.iconKind === "emoji" ? (
                <span className="suggestion-list__emoji">{o.icon}</span>
              ) : o.iconKind === "color" ? (
                <span className="suggestion-list__swatch" style={{ background: o.icon || "var(--text-muted)" }} />
              ) : o.icon ? (
                <img className="suggestion-list__icon" src={o.icon} alt="" />
              ) : null}
              <span className="suggestion-list__label">
                {highlight(o.label, state.query).map((p, j) => (p.bold ? <b key={j}>{p.text}</b> : <span key={j}>{p.text}</span>))}
              </span>
              {o.description && <span className="suggestion-list__description">{o.description}</span>}
            </div>
          </div>
        );
      })}
    </div>
  );
}
