// Message text drawn for one surface. Parsing is memoised (see lexer.ts; long texts are
// parsed in a worker, see parseQueue.ts); the drawn tree is rebuilt only when the text, the
// surface, the mentions or the resolvers' answers change.
import { Component, memo, useEffect, useId, useMemo, useRef, useState, type ErrorInfo, type ReactNode } from "react";
import type { Token } from "marked";
import { channelResolver as defaultChannels, roleResolver as defaultRoles, useResolverVersion } from "../../servers";
import { createLogger } from "../../core/logger";
import type { RenderContext } from "./context";
import { tokensFor } from "./lexer";
import { useShortcodeVariant } from "./customShortcodes";
import { prepareText } from "./prepareText";
import { parseOffThread, parsesOffThread, peekParsed, type ParseResult } from "./parseQueue";
import { ALL_INLINE_RULES, NO_MATH_RULES } from "./rules";
import type { MarkdownRendererProps } from "./types";
import { blocks, footnotes } from "./walk";
import "./markup.css";

const log = /* @__PURE__ */ createLogger("Markup");

// Elements one text may draw: past them the rest is drawn as text, so no message (thousands
// of table rows, footnotes or emphasis) holds a frame for long.
export const MAX_ELEMENTS = 1500;
// Elements drawn per frame: a text with more grows by this many each frame up to the budget,
// so drawing a big tree never holds one frame for long either.
export const DRAW_SLICE = 250;

class MessageTextBoundary extends Component<{ plain: string; className: string; children: ReactNode }, { failed: boolean }> {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  componentDidCatch(error: Error, info: ErrorInfo) {
    log.error("Message text could not be drawn:", error, info.componentStack);
  }
  componentDidUpdate(prev: { plain: string }) {
    if (prev.plain !== this.props.plain && this.state.failed) this.setState({ failed: false });
  }
  render() {
    return this.state.failed ? <PlainText text={this.props.plain} className={this.props.className} /> : this.props.children;
  }
}

function PlainText({ text, className, pending }: { text: string; className: string; pending?: boolean }) {
  return <div className={`${className} markup--plain${pending ? " markup--pending" : ""}`}>{text}</div>;
}

function lex(prepared: string, surface: RenderContext["surface"], variant: number): Token[] | null {
  try {
    return tokensFor(prepared, surface, variant);
  } catch (e) {
    // The parser overflows on very deep nesting; such a text shows as written.
    log.warn("Message text could not be parsed:", e);
    return null;
  }
}

/**
 * The text's tokens: parsed here for short texts; for long ones the worker's tree once it
 * has come (`pending` until then), null when the text shows as written.
 */
function useTokens(prepared: string, surface: RenderContext["surface"], variant: number): { tokens: Token[] | null; pending: boolean } {
  const long = useMemo(() => parsesOffThread(prepared), [prepared]);
  const here = useMemo(() => (long ? null : lex(prepared, surface, variant)), [long, prepared, surface, variant]);
  const [got, setGot] = useState<{ prepared: string; surface: string; variant: number; result: ParseResult } | null>(null);
  const known = !long
    ? undefined
    : (peekParsed(prepared, surface, variant) ??
      (got && got.prepared === prepared && got.surface === surface && got.variant === variant ? got.result : undefined));
  useEffect(() => {
    if (!long || known) return;
    let live = true;
    parseOffThread(prepared, surface, variant).then((result) => live && setGot({ prepared, surface, variant, result }));
    return () => {
      live = false;
    };
  }, [long, known, prepared, surface, variant]);
  if (!long) return { tokens: here, pending: false };
  return { tokens: known?.kind === "tokens" ? known.tokens : null, pending: !known };
}

function Renderer(props: MarkdownRendererProps) {
  const { content, surface = "message", mentions, channelResolver, roleResolver } = props;
  const version = useResolverVersion();
  const rawId = useId();
  const idPrefix = "m" + rawId.replace(/[^A-Za-z0-9_-]/g, "");
  const prepared = useMemo(() => prepareText(content ?? ""), [content]);
  const variant = useShortcodeVariant(prepared);
  const { tokens, pending } = useTokens(prepared, surface, variant);
  // Handlers are read at click time, so a new closure from the parent does not rebuild the tree.
  const latest = useRef(props);
  latest.current = props;
  const hasUser = !!props.onUserMention;
  const hasChannel = !!props.onChannelMention;
  const single = surface === "inline" || surface === "compact";
  const className = `markup markup--${surface}${props.className ? " " + props.className : ""}`;
  // Slices drawn of this tree; a new tree starts again from one.
  const [grown, setGrown] = useState<{ tokens: Token[] | null; slices: number }>({ tokens: null, slices: 1 });
  const slices = grown.tokens === tokens ? grown.slices : 1;
  const limit = Math.min(MAX_ELEMENTS, slices * DRAW_SLICE);
  const drawn = useMemo(() => {
    if (!tokens) return null;
    const ctx: RenderContext = {
      surface,
      rules: surface === "compact" ? NO_MATH_RULES : ALL_INLINE_RULES,
      mentions,
      onUserMention: hasUser ? (name, e) => latest.current.onUserMention?.(name, e) : undefined,
      onChannelMention: hasChannel ? (id) => latest.current.onChannelMention?.(id) : undefined,
      channelResolver: channelResolver ?? defaultChannels,
      roleResolver: roleResolver ?? defaultRoles,
      idPrefix,
      budget: { left: limit },
    };
    const node = (
      <>
        {blocks(tokens, ctx, "b")}
        {footnotes(tokens, ctx)}
      </>
    );
    // A spent slice may have cut the text: the next frame draws one more.
    return { node, more: limit < MAX_ELEMENTS && ctx.budget!.left <= 0 };
    // `version` stands for the default resolvers' answers.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tokens, surface, mentions, hasUser, hasChannel, channelResolver, roleResolver, idPrefix, version, limit]);
  const more = !!drawn?.more;
  useEffect(() => {
    if (!more) return;
    const frame = requestAnimationFrame(() => setGrown({ tokens, slices: slices + 1 }));
    return () => cancelAnimationFrame(frame);
  }, [more, tokens, slices]);
  if (!tokens) return <PlainText text={prepared} className={className} pending={pending} />;
  const Tag = single ? "span" : "div";
  return (
    <MessageTextBoundary plain={prepared} className={className}>
      <Tag className={className} data-drawing={more || undefined}>
        {drawn?.node}
      </Tag>
    </MessageTextBoundary>
  );
}

function sameMentions(a: MarkdownRendererProps["mentions"], b: MarkdownRendererProps["mentions"]): boolean {
  if (a === b) return true;
  if (!a || !b || a.length !== b.length) return false;
  return a.every((m, i) => m.id === b[i]!.id && m.username === b[i]!.username && m.name === b[i]!.name);
}

export const MarkdownRenderer = /* @__PURE__ */ memo(
  Renderer,
  (a, b) =>
    a.content === b.content &&
    a.surface === b.surface &&
    a.className === b.className &&
    a.channelResolver === b.channelResolver &&
    a.roleResolver === b.roleResolver &&
    a.onUserMention === b.onUserMention &&
    a.onChannelMention === b.onChannelMention &&
    sameMentions(a.mentions, b.mentions),
);
