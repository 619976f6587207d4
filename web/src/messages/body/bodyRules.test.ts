import { describe, expect, it } from "vitest";
import { extractInvites, hidesText, isLargeEmoji, type Embed } from "./bodyRules";

const HOSTS = { origins: ["https://corvel.app", "http://127.0.0.1:4600"], domain: "corvel.app" };

describe("invite extraction", () => {
  it.each([
    ["a link on the app's origin", "join https://corvel.app/invite/abc123", ["abc123"]],
    ["a subdomain of the web domain", "https://www.corvel.app/invite/Games-2", ["Games-2"]],
    ["localhost on any port", "http://localhost:5173/invite/dev", ["dev"]],
    ["127.0.0.1", "http://127.0.0.1:9999/invite/loop", ["loop"]],
    ["a bare path", "use /invite/pathcode please", ["pathcode"]],
    ["trailing punctuation", "(https://corvel.app/invite/abc), https://corvel.app/invite/def! /invite/ghi?]", ["abc", "def", "ghi"]],
    ["each code once, in order", "/invite/bb /invite/aa https://corvel.app/invite/bb", ["bb", "aa"]],
    ["another host", "https://evil.example/invite/abc https://corvel.app.evil.example/invite/x1", []],
    ["a look-alike domain", "https://notcorvel.app/invite/abc", []],
    ["too short and too long", `/invite/a /invite/${"x".repeat(33)} /invite/${"y".repeat(32)}`, ["y".repeat(32)]],
    ["a path inside another path", "https://evil.example/x/invite/abc foo/invite/def", []],
    ["not a path at all", "no invites here", []],
  ])("%s", (_, text, codes) => expect(extractInvites(text, HOSTS)).toEqual(codes));
});

const rich: Embed = { type: "rich", title: "A page" };
const bare: Embed = { type: "link", url: "https://a.example" };

describe("hidden text", () => {
  it.each([
    ["only a URL beside a rich embed", "https://a.example/page", [rich], true, 0, true],
    ["only URLs beside a rich embed", "https://a.example https://b.example", [rich], true, 0, true],
    ["words beside the URL stay", "look https://a.example/page", [rich], true, 0, false],
    ["a bare-link embed is not rich", "https://a.example/page", [bare], true, 0, false],
    ["before the embed arrives the text shows", "https://a.example/page", [], true, 0, false],
    ["suppressed embeds leave the text", "https://a.example/page", [rich], false, 0, false],
    ["only a URL with a sticker", "https://a.example", [], true, 1, true],
    ["a lone GIF link", "https://x.example/a.gif", [bare], true, 0, true],
    ["a lone video link with a query", "https://x.example/a.webm?s=1", [bare], true, 0, true],
    ["a lone GIF-service link", "https://media.tenor.com/abc/dance", [bare], true, 0, true],
    ["a GIF-service link without its embed", "https://media.tenor.com/abc/dance.gif", [], true, 0, false],
    ["a GIF link with words", "haha https://x.example/a.gif", [bare], true, 0, false],
    ["an ordinary lone link", "https://x.example/page.html", [bare], true, 0, false],
    ["empty text", "", [rich], true, 1, false],
  ])("%s", (_, text, embeds, shown, stickers, hidden) => expect(hidesText(text, { embeds, embedsShown: shown, stickers })).toBe(hidden));
});

describe("large emoji", () => {
  it.each([
    ["one emoji", "🎉", true],
    ["with spaces around", "  😀 ", true],
    ["skin tone", "👍🏽", true],
    ["a ZWJ family of three", "👩‍👩‍👧", true],
    ["four joined is too many", "👩‍👩‍👧‍👦", false],
    ["a flag", "🇫🇷", true],
    ["a text-default symbol with VS16", "❤️", true],
    ["two emoji", "🎉🎉", false],
    ["emoji and text", "🎉 yay", false],
    ["a custom emoji", "<:corvel:c0ffee42>", true],
    ["an animated custom emoji", "<a:spin:123>", true],
    ["two custom emoji", "<:a:1><:b:2>", false],
    ["a plain digit", "1", false],
    ["empty", "", false],
  ])("%s", (_, text, large) => expect(isLargeEmoji(text)).toBe(large));
});
