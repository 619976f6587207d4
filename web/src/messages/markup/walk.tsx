// Token trees → React elements, per surface. Nothing here builds HTML from message text.
import { Fragment, type ReactNode } from "react";
import type { Token, Tokens } from "marked";
import { Trans } from "@lingui/react/macro";
import { APP_URL } from "../../core/config";
import { navigateTo } from "../../servers";
import { EmojiText } from "../../ui/emoji";
import { AlertIcon, CheckIcon, InfoIcon, StarIcon, StopIcon, type Icon } from "../../ui/icons";
import { ExternalLink } from "../../ui/overlays";
import type { RenderContext } from "./context";
import type { AlertToken, RuleToken } from "./lexer";
import type { InlineMatch } from "./rules";
import { decodeEntities } from "./entities";
import { CodeBlock } from "./CodeBlock";
import { MathView } from "./MathView";
import { ImageView } from "./ImageView";
import {
  BareChannelChip,
  ChannelChip,
  ChannelLinkChip,
  CustomEmoji,
  PlainMentionChip,
  ProfileLinkChip,
  RoleMentionChip,
  SlashCommandChip,
  Spoiler,
  TimestampChip,
  UserMentionChip,
} from "./chips";

type Footnotes = { type: "footnotes"; items: { label: string; content: Token[] }[] };
type FootnoteRef = { type: "footnoteRef"; id: string; label: string };
const fnId = (label: string) => label.replace(/[^A-Za-z0-9_-]/g, "_");

export const singleLine = (ctx: RenderContext) => ctx.surface === "inline" || ctx.surface === "compact";

/** The element of one rule match; a spoiler's inside comes already drawn. */
export function renderMatch(m: InlineMatch, key: string, ctx: RenderContext, inside?: ReactNode): ReactNode {
  switch (m.rule) {
    case "spoiler":
      return <Spoiler key={key}>{inside}</Spoiler>;
    case "timestamp":
      return <TimestampChip key={key} seconds={m.seconds} format={m.format} />;
    case "slashCommand":
      return <SlashCommandChip key={key} name={m.name} />;
    case "roleMention":
      return <RoleMentionChip key={key} id={m.id} ctx={ctx} />;
    case "userMention":
      return <UserMentionChip key={key} id={m.id} ctx={ctx} />;
    case "channelMention":
      return <ChannelChip key={key} id={m.id} ctx={ctx} />;
    case "customEmoji":
      return <CustomEmoji key={key} id={m.id} name={m.name} animated={m.animated} />;
    case "mathBlock":
      return <MathView key={key} expr={m.expr} display={!singleLine(ctx)} />;
    case "mathInline":
      return <MathView key={key} expr={m.expr} display={false} />;
    case "shortcode":
      return (
        <span key={key} className="markup-emoji" title={`:${m.name}:`}>
          <EmojiText text={m.emoji} />
        </span>
      );
    case "plainMention":
      return <PlainMentionChip key={key} name={m.name} ctx={ctx} />;
    case "bareChannel":
      return <BareChannelChip key={key} name={m.name} ctx={ctx} />;
  }
}

function sameSite(url: URL): boolean {
  const here = window.location;
  if (url.protocol === here.protocol && url.host !== "" && url.host === here.host) return true;
  try {
    return url.origin !== "null" && url.origin === new URL(APP_URL).origin;
  } catch {
    return false;
  }
}

const CHANNEL_PATH = /^\/servers\/([A-Za-z0-9_-]+)\/channels\/([A-Za-z0-9_-]+)/;
const PROFILE_PATH = /^\/profile\/([^/?#]+)/;

/** A URL from message text, only when it parses on its own and has one of the allowed schemes. */
export function safeUrl(raw: string, schemes: readonly string[]): URL | null {
  try {
    const url = new URL(decodeEntities(raw).trim());
    return schemes.includes(url.protocol) ? url : null;
  } catch {
    return null;
  }
}

function renderLink(t: Tokens.Link, key: string, ctx: RenderContext): ReactNode {
  const children = inline(t.tokens, ctx, key);
  if (singleLine(ctx)) return <Fragment key={key}>{children}</Fragment>;
  const raw = decodeEntities(t.href).trim();
  if (raw.startsWith("#")) {
    return (
      <a key={key} href={raw} className="markup-link">
        {children}
      </a>
    );
  }
  const url = safeUrl(raw, ["http:", "https:", "mailto:"]);
  if (!url) return <Fragment key={key}>{children}</Fragment>;
  if (url.protocol === "mailto:") {
    return (
      <a key={key} href={url.href} className="markup-link">
        {children}
      </a>
    );
  }
  if (sameSite(url)) {
    const ch = CHANNEL_PATH.exec(url.pathname);
    if (ch) return <ChannelLinkChip key={key} serverId={ch[1]!} channelId={ch[2]!} ctx={ctx} />;
    const profile = PROFILE_PATH.exec(url.pathname);
    if (profile) {
      let name = profile[1]!;
      try {
        name = decodeURIComponent(name);
      } catch {
        // kept as written
      }
      return <ProfileLinkChip key={key} username={name} href={url.href} />;
    }
    if (url.host === window.location.host) {
      return (
        <a
          key={key}
          href={url.href}
          className="markup-link"
          onClick={(e) => {
            e.preventDefault();
            navigateTo(url.pathname + url.search + url.hash);
          }}
        >
          {children}
        </a>
      );
    }
  }
  return (
    <ExternalLink key={key} href={url.href} className="markup-link">
      {children}
    </ExternalLink>
  );
}

function renderImage(t: Tokens.Image, key: string, ctx: RenderContext): ReactNode {
  const alt = decodeEntities(t.text);
  if (singleLine(ctx)) return <Fragment key={key}>{alt}</Fragment>;
  const url = safeUrl(t.href, ["https:"]);
  if (!url) return <Fragment key={key}>{`[Image: ${alt || "blocked"}]`}</Fragment>;
  return <ImageView key={key} src={url.href} alt={alt} />;
}

/** Takes one element from the text's budget; false once it is spent. */
function spend(ctx: RenderContext, n = 1): boolean {
  if (!ctx.budget) return true;
  if (ctx.budget.left < n) {
    ctx.budget.left = Math.min(ctx.budget.left, 0);
    return false;
  }
  ctx.budget.left -= n;
  return true;
}

const rest = (tokens: readonly { raw?: string }[]) => tokens.map((t) => t.raw ?? "").join("");

/** Text past the budget: one element keeping its lines for the first, plain text after it. */
function restBlock(text: string, ctx: RenderContext, key: string): ReactNode {
  if (ctx.budget && ctx.budget.left < 0) return text;
  if (ctx.budget) ctx.budget.left = -1;
  return (
    <div key={key} className="markup--plain">
      {text}
    </div>
  );
}

export function inline(tokens: readonly Token[] | undefined, ctx: RenderContext, prefix: string): ReactNode[] {
  if (!tokens) return [];
  const out: ReactNode[] = [];
  for (let i = 0; i < tokens.length; i++) {
    if (!spend(ctx)) {
      out.push(<Fragment key={`${prefix}.r`}>{rest(tokens.slice(i))}</Fragment>);
      break;
    }
    out.push(inlineToken(tokens[i]!, ctx, `${prefix}.${i}`));
  }
  return out;
}

function inlineToken(t: Token, ctx: RenderContext, key: string): ReactNode {
  switch (t.type) {
    case "markupRule": {
      const r = t as unknown as RuleToken;
      return renderMatch(r.match, key, ctx, r.tokens ? inline(r.tokens, ctx, key) : undefined);
    }
    case "text":
      if ("tokens" in t && t.tokens) return <Fragment key={key}>{inline(t.tokens, ctx, key)}</Fragment>;
      return <EmojiText key={key} text={singleLine(ctx) ? decodeEntities(t.text).replace(/\n/g, " ") : decodeEntities(t.text)} />;
    case "escape":
      return <EmojiText key={key} text={t.text} />;
    case "strong":
      // `__text__` underlines; `**text**` is bold.
      return t.raw.startsWith("_") ? <u key={key}>{inline(t.tokens, ctx, key)}</u> : <strong key={key}>{inline(t.tokens, ctx, key)}</strong>;
    case "em":
      return <em key={key}>{inline(t.tokens, ctx, key)}</em>;
    case "del":
      return (
        <del key={key} className="markup-del">
          {inline(t.tokens, ctx, key)}
        </del>
      );
    case "codespan":
      return (
        <code key={key} className="markup-code">
          {t.text}
        </code>
      );
    case "br":
      return singleLine(ctx) ? " " : <br key={key} />;
    case "link":
      return renderLink(t as Tokens.Link, key, ctx);
    case "image":
      return renderImage(t as Tokens.Image, key, ctx);
    case "html":
    case "tag":
      // Markup written as HTML is shown as written.
      return <Fragment key={key}>{t.raw}</Fragment>;
    case "footnoteRef": {
      const f = t as unknown as FootnoteRef;
      if (singleLine(ctx)) return <Fragment key={key}>{`[${f.label}]`}</Fragment>;
      return (
        <sup key={key} className="markup-footnote-ref">
          <a id={`${ctx.idPrefix}-fnref-${fnId(f.label)}`} href={`#${ctx.idPrefix}-fn-${fnId(f.label)}`}>
            {f.label}
          </a>
        </sup>
      );
    }
    case "checkbox":
      return null;
    default:
      return "raw" in t && typeof t.raw === "string" ? <Fragment key={key}>{t.raw}</Fragment> : null;
  }
}

const SUBTEXT = /^[ \t]*-# /;

/** A paragraph's lines, with `-# ` lines drawn as subtext. */
function paragraph(tokens: readonly Token[], ctx: RenderContext, key: string): ReactNode[] {
  const out: ReactNode[] = [];
  let line: Token[] = [];
  let n = 0;
  const flush = () => {
    const first = line[0];
    const k = `${key}.l${n++}`;
    if (first && first.type === "text" && SUBTEXT.test(first.raw)) {
      const rest = [{ ...first, raw: first.raw.replace(SUBTEXT, ""), text: first.text.replace(SUBTEXT, "") } as Token, ...line.slice(1)];
      out.push(
        <small key={k} className="markup-subtext">
          {inline(rest, ctx, k)}
        </small>,
      );
    } else out.push(<Fragment key={k}>{inline(line, ctx, k)}</Fragment>);
    line = [];
  };
  for (const t of tokens) {
    if (t.type === "br") {
      flush();
      out.push(singleLine(ctx) ? " " : <br key={`${key}.b${n}`} />);
    } else line.push(t);
  }
  flush();
  return out;
}

const ALERT_CLASS: Record<string, string> = { NOTE: "info", TIP: "success", IMPORTANT: "accent", WARNING: "warning", CAUTION: "danger" };
const ALERT_ICON: Record<string, Icon> = { NOTE: InfoIcon, TIP: CheckIcon, IMPORTANT: StarIcon, WARNING: AlertIcon, CAUTION: StopIcon };

function AlertMark({ kind }: { kind: string }) {
  const Glyph = ALERT_ICON[kind] ?? StopIcon;
  return <Glyph />;
}

function alertTitle(kind: string): ReactNode {
  switch (kind) {
    case "NOTE":
      return <Trans>Note</Trans>;
    case "TIP":
      return <Trans>Tip</Trans>;
    case "IMPORTANT":
      return <Trans>Important</Trans>;
    case "WARNING":
      return <Trans>Warning</Trans>;
    default:
      return <Trans>Caution</Trans>;
  }
}

function isCodeBlock(t: Tokens.Code): boolean {
  return !!t.lang || t.text.includes("\n");
}

export function blocks(tokens: readonly Token[], ctx: RenderContext, prefix: string): ReactNode[] {
  const out: ReactNode[] = [];
  for (let i = 0; i < tokens.length; i++) {
    const t = tokens[i]!;
    if (!spend(ctx)) {
      const text = rest(tokens.slice(i).filter((b) => b.type !== "footnotes"));
      if (text.trim()) out.push(singleLine(ctx) ? ` ${text.replace(/\n/g, " ")}` : restBlock(text, ctx, `${prefix}.r`));
      break;
    }
    const node = block(t, ctx, `${prefix}.${i}`);
    if (node !== null && node !== undefined) {
      // Single-line surfaces keep blocks apart with a space.
      if (singleLine(ctx) && out.length) out.push(" ");
      out.push(node);
    }
  }
  return out;
}

function block(t: Token, ctx: RenderContext, key: string): ReactNode {
  const flat = singleLine(ctx);
  switch (t.type) {
    case "space":
    case "def":
    case "footnote":
    case "footnotes":
      return null;
    case "paragraph":
      return flat ? <Fragment key={key}>{paragraph(t.tokens ?? [], ctx, key)}</Fragment> : <p key={key}>{paragraph(t.tokens ?? [], ctx, key)}</p>;
    case "text":
      return <Fragment key={key}>{"tokens" in t && t.tokens ? paragraph(t.tokens, ctx, key) : <EmojiText text={decodeEntities(t.text)} />}</Fragment>;
    case "heading": {
      const children = inline(t.tokens, ctx, key);
      if (ctx.surface !== "message") return flat ? <Fragment key={key}>{children}</Fragment> : <p key={key}>{children}</p>;
      const H = `h${Math.min(6, Math.max(1, t.depth))}` as "h1";
      return (
        <H key={key} className={`markup-h markup-h${t.depth}`}>
          {children}
        </H>
      );
    }
    case "code": {
      const c = t as Tokens.Code;
      if (!isCodeBlock(c))
        return (
          <code key={key} className="markup-code">
            {c.text}
          </code>
        );
      if (flat)
        return (
          <code key={key} className="markup-code">
            {c.text.replace(/\n/g, " ")}
          </code>
        );
      return <CodeBlock key={key} code={c.text} lang={c.lang ?? ""} />;
    }
    case "blockquote":
      if (flat) return <Fragment key={key}>{blocks(t.tokens ?? [], ctx, key)}</Fragment>;
      return (
        <blockquote key={key} className="markup-quote">
          {blocks(t.tokens ?? [], ctx, key)}
        </blockquote>
      );
    case "alert": {
      const a = t as unknown as AlertToken;
      if (flat) return <Fragment key={key}>{blocks(a.tokens, ctx, key)}</Fragment>;
      return (
        <div key={key} className={`markup-alert markup-alert--${ALERT_CLASS[a.kind]}`} role="note">
          <div className="markup-alert-title">
            <span className="markup-alert-icon" aria-hidden="true">
              <AlertMark kind={a.kind} />
            </span>
            {alertTitle(a.kind)}
          </div>
          {blocks(a.tokens, ctx, key)}
        </div>
      );
    }
    case "list": {
      const l = t as Tokens.List;
      if (flat)
        return (
          <Fragment key={key}>
            {l.items.map((item, i) => (
              <Fragment key={i}>
                {blocks(item.tokens, ctx, `${key}.${i}`)}{" "}
              </Fragment>
            ))}
          </Fragment>
        );
      // Items past the text's budget follow the list as text.
      const items: ReactNode[] = [];
      for (const [i, item] of l.items.entries()) {
        if (!spend(ctx)) break;
        items.push(
          <li key={i} className={item.task ? "markup-task" : undefined}>
            {item.task && (
              <input type="checkbox" checked={!!item.checked} disabled readOnly aria-label={item.checked ? "Completed" : "Not completed"} />
            )}
            {blocks(item.tokens, ctx, `${key}.${i}`)}
          </li>,
        );
      }
      const left = rest(l.items.slice(items.length));
      const list = l.ordered ? (
        <ol key={key} start={typeof l.start === "number" ? l.start : undefined} className="markup-list">
          {items}
        </ol>
      ) : (
        <ul key={key} className="markup-list">
          {items}
        </ul>
      );
      return left ? (
        <Fragment key={key}>
          {list}
          {restBlock(left, ctx, `${key}.r`)}
        </Fragment>
      ) : (
        list
      );
    }
    case "hr":
      return flat ? null : <hr key={key} className="markup-hr" />;
    case "table": {
      const tb = t as Tokens.Table;
      if (flat)
        return (
          <Fragment key={key}>
            {[tb.header, ...tb.rows].map((row, r) => (
              <Fragment key={r}>
                {row.map((cell, c) => (
                  <Fragment key={c}>
                    {inline(cell.tokens, ctx, `${key}.${r}.${c}`)}{" "}
                  </Fragment>
                ))}
              </Fragment>
            ))}
          </Fragment>
        );
      const align = (a: string | null) => (a ? { textAlign: a as "left" } : undefined);
      // Rows past the text's budget follow the table as text.
      const rows: ReactNode[] = [];
      for (const [r, row] of tb.rows.entries()) {
        if (!spend(ctx, row.length)) break;
        rows.push(
          <tr key={r}>
            {row.map((cell, c) => (
              <td key={c} style={align(cell.align)}>
                {inline(cell.tokens, ctx, `${key}.${r}.${c}`)}
              </td>
            ))}
          </tr>,
        );
      }
      const left = tb.rows.slice(rows.length).map((row) => `| ${row.map((c) => c.text).join(" | ")} |`);
      return (
        <div key={key} className="markup-table">
          <table>
            <thead>
              <tr>
                {tb.header.map((cell, c) => (
                  <th key={c} style={align(cell.align)}>
                    {inline(cell.tokens, ctx, `${key}.h.${c}`)}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows}
            </tbody>
          </table>
          {left.length > 0 && restBlock(left.join("\n"), ctx, `${key}.r`)}
        </div>
      );
    }
    case "html":
      return flat ? <Fragment key={key}>{t.raw}</Fragment> : <p key={key}>{t.raw}</p>;
    default:
      return inlineToken(t, ctx, key);
  }
}

/** The footnotes section at the end of a text, with ids of this view only. */
export function footnotes(tokens: readonly Token[], ctx: RenderContext): ReactNode {
  if (singleLine(ctx)) return null;
  const f = tokens.find((t) => t.type === ("footnotes" as string)) as unknown as Footnotes | undefined;
  if (!f || !f.items?.length) return null;
  // Notes past the text's budget are listed as written.
  const items: ReactNode[] = [];
  for (const [i, item] of f.items.entries()) {
    if (!spend(ctx)) break;
    items.push(
      <li key={i} id={`${ctx.idPrefix}-fn-${fnId(item.label)}`}>
        {blocks(item.content, ctx, `fn${i}`)}{" "}
        <a href={`#${ctx.idPrefix}-fnref-${fnId(item.label)}`} className="markup-footnote-back">
          ↩
        </a>
      </li>,
    );
  }
  const left = f.items.slice(items.length);
  return (
    <section className="markup-footnotes">
      <ol>{items}</ol>
      {left.length > 0 && restBlock(left.map((item) => `[^${item.label}]: ${rest(item.content).trim()}`).join("\n"), ctx, "fn.r")}
    </section>
  );
}
