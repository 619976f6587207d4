import { beforeAll, describe, expect, it } from "vitest";
import { initI18n } from "../../i18n";
import type { Message } from "../store/types";
import { cutReplyText, describeContent, readForwardedRef, resolveReplyParent, type ReplySources } from "./replyLine";

beforeAll(() => initI18n());

const x = (n: number) => "x".repeat(n);

describe("reply cut", () => {
  it.each([
    ["short text stays", "hello there", "hello there"],
    ["exactly 80 stays", x(80), x(80)],
    ["plain text is cut at 80", x(100), `${x(80)}…`],
    ["trailing spaces before the cut go", `${x(75)}     ${x(20)}`, `${x(75)}…`],
    ["a short token across the cut is kept whole", `${x(70)}<@u_alice_1234> and more`, `${x(70)}<@u_alice_1234>…`],
    ["a token ending right at the cut is not split", `${x(66)}<@u_alice_1234> tail`, `${x(66)}<@u_alice_1234>…`],
    ["a long token moves the cut before it", `${x(60)} <${"a".repeat(50)}> tail`, `${x(60)}…`],
    ["an unclosed < moves the cut before it", `${x(70)}<${x(30)}`, `${x(70)}…`],
    ["a token closed before the cut does not matter", `<b>${x(100)}`, `<b>${x(77)}…`],
  ])("%s", (_name, text, cut) => {
    expect(cutReplyText(text)).toBe(cut);
  });
});

describe("content descriptions", () => {
  const img = { url: "https://f/a.png", filename: "a.png", contentType: "image/png" };
  it.each([
    [{ attachments: [img] }, "Image"],
    [{ attachments: [{ url: "https://f/a.webm", filename: "a.webm", contentType: "video/webm" }] }, "Video"],
    [{ attachments: [{ url: "https://f/a.pdf", filename: "a.pdf", contentType: "application/pdf" }] }, "Attachment"],
    [{ attachments: [img, img, img] }, "3 Attachments"],
    [{ embeds: [{ type: "gifv", url: "https://g/x.gif" }] }, "GIF"],
    [{ stickerItems: [{ id: "s1", name: "Wave" }] }, "Sticker"],
    [{ embeds: [{ type: "rich", title: "Patch notes" }] }, "Patch notes"],
    [{ embeds: [{ type: "rich", title: "t".repeat(60) }] }, `${"t".repeat(50)}…`],
    [{ embeds: [{ type: "game_invite", gameName: "Pocket Chess" }] }, "Pocket Chess"],
    [{ embeds: [{ type: "rich", author: { name: "The Team" } }] }, "The Team"],
    [{ embeds: [{ type: "video", provider: { name: "YouTube" } }] }, "YouTube"],
    [{ embeds: [{ type: "link" }] }, "Link"],
    [{ embeds: [{ type: "article" }] }, "Link"],
    [{ embeds: [{ type: "poll" }] }, "Embed"],
    [{}, "No content"],
  ])("%j reads %j", (m, text) => {
    expect(describeContent(m as Message)).toBe(text);
  });
});

describe("reply parent", () => {
  const parent: Message = { id: "p1", senderId: "u_a", senderName: "Alice", content: "from the list" };
  const cached: Message = { id: "p1", senderId: "u_a", senderName: "Alice", content: "from the cache" };
  const src = (over: Partial<ReplySources> = {}): ReplySources => ({ isGone: () => false, inLists: () => null, inCache: () => null, ...over });
  const snap = (s: object) => ({ replyToId: "p1", replySnapshot: s }) as Message;

  it("reads deleted before anything else", () => {
    expect(resolveReplyParent(snap({ content: "x" }), src({ isGone: () => true, inLists: () => parent }))).toEqual({ state: "deleted", fetch: false });
  });

  it("prefers the snapshot, with placeholders for its attachments", () => {
    const r = resolveReplyParent(snap({ senderName: "Bob", attachmentCount: 2, firstAttachment: { filename: "a.png", contentType: "image/png" } }), src({ inLists: () => parent }));
    expect(r).toMatchObject({ state: "shown", fetch: false, parent: { senderName: "Bob" } });
    expect(r?.state === "shown" && describeContent(r.parent)).toBe("2 Attachments");
  });

  it("reads snapshot JSON text", () => {
    const r = resolveReplyParent({ replyToId: "p1", replySnapshot: JSON.stringify({ content: "as text" }) } as Message, src());
    expect(r).toMatchObject({ state: "shown", parent: { content: "as text" } });
  });

  it("an empty snapshot gives way to the cache, else is fetched", () => {
    expect(resolveReplyParent(snap({ senderName: "Bob" }), src({ inCache: () => cached }))).toMatchObject({ parent: { content: "from the cache" }, fetch: false });
    expect(resolveReplyParent(snap({ senderName: "Bob" }), src())).toMatchObject({ state: "shown", parent: { senderName: "Bob" }, fetch: true });
  });

  it("then the lists, then the cache, else loading and fetched", () => {
    const m = { replyToId: "p1" } as Message;
    expect(resolveReplyParent(m, src({ inLists: () => parent, inCache: () => cached }))).toMatchObject({ parent: { content: "from the list" } });
    expect(resolveReplyParent(m, src({ inCache: () => cached }))).toMatchObject({ parent: { content: "from the cache" } });
    expect(resolveReplyParent(m, src({ inLists: () => ({ ...parent, _placeholder: true }) }))).toEqual({ state: "loading", fetch: true });
    expect(resolveReplyParent({} as Message, src())).toBeNull();
  });

  it("a forwarded reference in the snapshot is not a reply parent", () => {
    const m = { replyToId: "p1", replySnapshot: { authorName: "Alice", channelId: "c1" } } as Message;
    expect(resolveReplyParent(m, src({ inLists: () => parent }))).toMatchObject({ parent: { content: "from the list" } });
    expect(readForwardedRef(m)).toMatchObject({ authorName: "Alice" });
    expect(readForwardedRef({ forwardedFrom: { authorName: "Bob" } } as Message)).toMatchObject({ authorName: "Bob" });
  });
});
