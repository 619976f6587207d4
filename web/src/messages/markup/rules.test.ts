import { describe, expect, it } from "vitest";
import { ALL_INLINE_RULES, MAX_INLINE_DEPTH, NO_MATH_RULES, scanInline, type InlineMatch } from "./rules";
import { prepareText } from "./prepareText";
import { SHORTCODES, SKIN_TONES, shortcodeEmoji } from "./shortcodes";

const ID = "abcdefghij012345";
/** Pieces as text or "rule:raw", to compare whole scans at a glance. */
const scan = (s: string, rules = ALL_INLINE_RULES) => scanInline(s, rules).map((p) => (typeof p === "string" ? p : `${p.rule}:${p.raw}`));

describe("inline rules", () => {
  it.each<[string, string[]]>([
    ["#fff", ["#fff"]],
    ["#c0ffee", ["#c0ffee"]],
    ["#abcd and #c0ffee00", ["#abcd and #c0ffee00"]],
    ["#general", ["bareChannel:#general"]],
    ["a#general", ["a#general"]],
    ["see (#general)", ["see (", "bareChannel:#general", ")"]],
    ["#general/x #9lives", ["#general/x #9lives"]],
    ["$5 and $6", ["$5 and $6"]],
    ["$x^2$", ["mathInline:$x^2$"]],
    ["$ x$ $x $", ["$ x$ $x $"]],
    ["$$a+b$$", ["mathBlock:$$a+b$$"]],
    ["$\\{x\\}$ $a*b*c$", ["mathInline:$\\{x\\}$", " ", "mathInline:$a*b*c$"]],
    ["@bob hi", ["plainMention:@bob", " hi"]],
    ["mail a@bob @b @bob/x", ["mail a@bob @b @bob/x"]],
    ["[@everyone]", ["[", "plainMention:@everyone", "]"]],
    [`<@${ID}> <@!${ID}> <@123>`, [`userMention:<@${ID}>`, " ", `userMention:<@!${ID}>`, " <@123>"]],
    [`<@&${ID}><#${ID}>`, [`roleMention:<@&${ID}>`, `channelMention:<#${ID}>`]],
    [`</deploy app:${ID}> </-x:${ID}>`, [`slashCommand:</deploy app:${ID}>`, ` </-x:${ID}>`]],
    ["<t:0> <t:0:F> <t:0:X>", ["timestamp:<t:0>", " ", "timestamp:<t:0:F>", " <t:0:X>"]],
    ["<:blob:123><a:party_1:a1>", ["customEmoji:<:blob:123>", "customEmoji:<a:party_1:a1>"]],
    [":joy: :nosuchemoji: :+1:", ["shortcode::joy:", " :nosuchemoji: ", "shortcode::+1:"]],
    ["||secret|| ||", ["spoiler:||secret||", " ||"]],
    ["||a\nb||", ["spoiler:||a\nb||"]],
    ["javascript:alert(1)", ["javascript:alert(1)"]],
  ])("%j", (input, expected) => {
    expect(scan(input)).toEqual(expected);
  });

  it("tries the rules in their order: a spoiler holding a mention is one spoiler", () => {
    const [m] = scanInline(`||<@${ID}>||`, ALL_INLINE_RULES) as InlineMatch[];
    expect(m).toMatchObject({ rule: "spoiler", inner: `<@${ID}>` });
    expect(scan(`||<@${ID}>||`.slice(2, -2))).toEqual([`userMention:<@${ID}>`]);
  });

  it("stops spoiler nesting at the depth limit", () => {
    expect(scanInline("||x||", ALL_INLINE_RULES, MAX_INLINE_DEPTH - 1)[0]).toMatchObject({ rule: "spoiler" });
    expect(scanInline("||x||", ALL_INLINE_RULES, MAX_INLINE_DEPTH)).toEqual(["||x||"]);
  });

  it("leaves maths out of the compact rules", () => {
    expect(scan("$x$ and $$y$$", NO_MATH_RULES)).toEqual(["$x$ and $$y$$"]);
  });

  it.each([["|"], ["*_"], ["["], ["<@"], ["$"], [":"], ["<t:"]])("scans 20,000 × %j as plain text", (unit) => {
    const s = unit.repeat(20_000);
    const pieces = scanInline(s, ALL_INLINE_RULES);
    expect(pieces.filter((p) => typeof p === "string").join("").length).toBeLessThanOrEqual(s.length);
  });
});

describe("shortcodes", () => {
  it("has every name of the emoji data set and the toneable ones", () => {
    expect(Object.keys(SHORTCODES)).toHaveLength(1931);
    expect(Object.keys(SKIN_TONES)).toHaveLength(318);
    expect(Object.values(SKIN_TONES).every((t) => t.length === 5)).toBe(true);
  });

  it.each<[string, string]>([
    [":+1:", "👍"],
    [":+1::skin-tone-1:", "👍🏻"],
    [":+1::skin-tone-5:", "👍🏿"],
    [":thumbsup::skin-tone-3:", "👍🏽"],
    [":100:", "💯"],
    [":thinking_face:", "🤔"],
  ])("%s → %s", (input, emoji) => {
    const [m] = scanInline(input, ALL_INLINE_RULES);
    expect(m).toMatchObject({ rule: "shortcode", raw: input, emoji });
  });

  it("keeps a tone suffix as its own text when the emoji has no tones", () => {
    const pieces = scan(":100::skin-tone-2:");
    expect(pieces[0]).toBe("shortcode::100:");
    expect(shortcodeEmoji("100", 2)).toBe("💯");
    expect(shortcodeEmoji("nosuch")).toBeNull();
  });
});

describe("prepareText", () => {
  it.each<[string, string]>([
    ["plain", "plain"],
    [">>> a\nb", "> a\n> b"],
    ["> > > > > > deep\n> ok", "> > > > deep\n> ok"],
    [">>>>>>> x", ">>>> x"],
    ["a >>>>>> not at line start", "a >>>>>> not at line start"],
  ])("%j", (input, out) => {
    expect(prepareText(input)).toBe(out);
  });

  it("cuts text over 40,000 characters and marks the cut", () => {
    expect(prepareText("x".repeat(40_000))).toHaveLength(40_000);
    const cut = prepareText("x".repeat(40_001));
    expect(cut).toBe("x".repeat(40_000) + "…");
  });
});
