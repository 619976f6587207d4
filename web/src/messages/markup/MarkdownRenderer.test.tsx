import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { initI18n } from "../../i18n";
import { renderWithI18n } from "../../i18n/testRender";
import { externalLinkStore } from "../../ui/overlays/externalLink";
import { DRAW_SLICE, MarkdownRenderer, MAX_ELEMENTS } from "./MarkdownRenderer";
import { parseCount } from "./lexer";
import { parseInline, ALL_INLINE_RULES } from "./parseInline";
import type { RenderContext } from "./context";
import type { Surface } from "./types";
import { OFF_THREAD_CHARS, OFF_THREAD_MARKS, OFF_THREAD_NESTING, type ParseJob } from "./parseOptions";

// Long texts go to the parse worker, here in-process.
const parseJobs = vi.hoisted(() => [] as ParseJob[]);
vi.mock("./parseQueue", async (importOriginal) => {
  const real = await importOriginal<typeof import("./parseQueue")>();
  const { inProcessWorker } = await import("./testParseWorker");
  const q = real.createParseQueue(() => inProcessWorker(parseJobs));
  return { ...real, peekParsed: q.peek, parseOffThread: q.parse, clearParsed: q.clearResults };
});

const lookups: string[][] = [];
vi.mock("../../core/session/authFetch", () => ({
  getUsersByIds: vi.fn(async (ids: string[]) => {
    lookups.push([...ids]);
    return new Map(ids.filter((id) => id.startsWith("known")).map((id) => [id, { id, username: `user-${id.slice(-2)}` }]));
  }),
}));

const draw = (content: string, surface?: Surface, extra: Record<string, unknown> = {}) =>
  renderWithI18n(<MarkdownRenderer content={content} surface={surface} {...extra} />).container;
/** Draws a text and waits for its tree when it is parsed in the worker, and for its last slice. */
const drawn = async (content: string, surface?: Surface) => {
  const c = draw(content, surface);
  // A big tree takes a few frames; a busy machine makes them slow.
  await waitFor(() => expect(c.querySelector(".markup--pending, [data-drawing]")).toBeNull(), { timeout: 10_000 });
  return c;
};

beforeAll(() => initI18n());
beforeEach(() => externalLinkStore.setState({ isOpen: false, url: "", domain: "" }));
afterEach(cleanup);

describe("elements", () => {
  it.each<[string, string, string]>([
    ["__word__", "u", "word"],
    ["**bold**", "strong", "bold"],
    ["*it* and _it_", "em", "it"],
    ["~~gone~~", "del", "gone"],
    ["`<@abcdefghij012345>`", "code", "<@abcdefghij012345>"],
    ["-# small print", "small.markup-subtext", "small print"],
    ["line\n-# after a break", "small.markup-subtext", "after a break"],
    ["# Title", "h1", "Title"],
    ["> quoted", "blockquote", "quoted"],
    ["- [x] done", "li.markup-task", "done"],
    ["| a | b |\n|---|---|\n| 1 | 2 |", ".markup-table td", "1"],
  ])("%j draws %s", (input, selector, text) => {
    const el = draw(input).querySelector(selector);
    expect(el?.textContent).toContain(text);
  });

  it("draws an alert box from a quote's marker and drops the marker line", () => {
    const c = draw("> [!WARNING]\n> Mind the gap");
    const box = c.querySelector(".markup-alert--warning");
    expect(box?.textContent).toContain("Warning");
    expect(box?.textContent).toContain("Mind the gap");
    expect(box?.textContent).not.toContain("[!WARNING]");
    expect(c.querySelector("blockquote")).toBeNull();
  });

  it.each<[string, number]>([
    ["#general a#general (#general) x@bob @bob **@bob** #fff", 4],
    ["@@@@ ##### a@b", 0],
  ])("draws word-start chips only after a space or bracket: %j", (input, chips) => {
    expect(draw(input).querySelectorAll(".markup-chip")).toHaveLength(chips);
  });

  it("keeps indentation as text, not a code block", () => {
    const c = draw("    indented");
    expect(c.querySelector("pre")).toBeNull();
    expect(c.textContent).toContain("indented");
  });

  it("shows written HTML as text", () => {
    const c = draw('<img src=x onerror="window.__hit=1"> <script>window.__hit=1</script> <iframe src="https://x.test"></iframe>');
    expect(c.querySelector("img, script, iframe")).toBeNull();
    expect(c.textContent).toContain("<img src=x onerror=");
    expect(c.textContent).toContain("<script>");
  });

  it("escapes a code block holding closing tags", () => {
    const c = draw("```html\n</code><script>window.__hit=1</script>\n```");
    expect(c.querySelector("script")).toBeNull();
    expect(c.querySelector(".markup-codeblock")?.textContent).toContain("</code><script>");
    expect(c.querySelector(".markup-codeblock-lang")?.textContent).toBe("html");
    expect(draw("```\na\nb\n```").querySelector(".markup-codeblock-lang")?.textContent).toBe("plaintext");
  });

  it("makes single-line code without a language an inline span, and any code with a newline a block", () => {
    expect(draw("```\none line\n```").querySelector(".markup-codeblock")).toBeNull();
    expect(draw("```\none\ntwo\n```").querySelector(".markup-codeblock")).not.toBeNull();
    expect(draw("```js\nx\n```").querySelector(".markup-codeblock-lang")?.textContent).toBe("js");
  });

  it("keeps maths away from the Markdown rules and shows its source until typeset", () => {
    const c = draw("$\\{x\\}$ and $a*b*c$");
    expect(c.querySelector("em")).toBeNull();
    const sources = [...c.querySelectorAll(".markup-math-loading, .markup-math")].map((e) => e.getAttribute("class"));
    expect(sources).toHaveLength(2);
    const loading = c.querySelector(".markup-math-loading");
    if (loading) expect(loading.textContent).toBe("$\\{x\\}$");
  });
});

describe("links and images", () => {
  it.each([
    "[x](javascript:alert(1))",
    "[x](JaVaScRiPt:alert(1))",
    "[x](java&#09;script:alert(1))",
    "<javascript:alert(1)>",
    "[x](data:text/html,<b>x</b>)",
    "[x](vbscript:msgbox(1))",
    "[x](file:///etc/passwd)",
    "[x](relative/path)",
  ])("%s shows its text only", (input) => {
    const c = draw(input);
    expect(c.querySelector("a, [href], [src]")).toBeNull();
    expect(c.textContent).toContain(input.startsWith("<") ? "javascript:alert(1)" : "x");
  });

  it("opens an outside link only after the link check asks", () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const c = draw("[site](https://elsewhere.example/page)");
    const a = c.querySelector("a")!;
    expect(a.getAttribute("target")).toBe("_blank");
    expect(a.getAttribute("rel")).toBe("noopener noreferrer");
    fireEvent.click(a);
    expect(externalLinkStore.getState()).toMatchObject({ isOpen: true, domain: "elsewhere.example" });
    expect(open).not.toHaveBeenCalled();
    open.mockRestore();
  });

  it.each<[string, string, string | null]>([
    ["&constructor; &toString; &hasOwnProperty;", "&constructor; &toString; &hasOwnProperty;", null],
    ["&amp; &LT; &#x41; &#66;", "& < A B", null],
    ["[x](https://a.example/&constructor;)", "x", "https://a.example/&constructor;"],
    ["[x](https://a.example/?a=1&amp;b=2)", "x", "https://a.example/?a=1&b=2"],
  ])("shows the character references of %j as the names they stand for, and no others", (input, text, href) => {
    const c = draw(input);
    expect(c.textContent).toBe(text);
    expect(c.querySelector("a")?.getAttribute("href") ?? null).toBe(href);
  });

  it.each<[string, string, [string, string][]]>([
    ["at the start", "https://example.com is up", [["https://example.com/", "https://example.com"]]],
    ["after text, in brackets, before a full stop", "see (https://example.com/a_b?x=1#top).", [["https://example.com/a_b?x=1#top", "https://example.com/a_b?x=1#top"]]],
    ["in capitals", "HTTP://EXAMPLE.COM/x", [["http://example.com/x", "HTTP://EXAMPLE.COM/x"]]],
    ["holding rule characters", "https://example.com/@alice/#general:joy:x y", [["https://example.com/@alice/#general:joy:x", "https://example.com/@alice/#general:joy:x"]]],
    ["across the parser's lookahead", "a".repeat(252) + " https://example.com/far", [["https://example.com/far", "https://example.com/far"]]],
    ["two in a row", "http://a.example https://b.example", [["http://a.example/", "http://a.example"], ["https://b.example/", "https://b.example"]]],
    ["beside a mention", "@bob https://example.com", [["https://example.com/", "https://example.com"]]],
    ["in code", "`https://example.com`", []],
    ["with a scheme links do not open", "ftp://files.example.com", []],
  ])("makes a bare web address a link %s", (_, input, links) => {
    const c = draw(input);
    const found = [...c.querySelectorAll("a")].map((a) => [a.getAttribute("href"), a.textContent]);
    expect(found).toEqual(links);
    for (const a of c.querySelectorAll("a")) expect(a.className).toBe("markup-link");
  });

  it("keeps anchors and mail links as plain links", () => {
    expect(draw("[top](#top)").querySelector("a")?.getAttribute("href")).toBe("#top");
    expect(draw("[me](mailto:me@example.com)").querySelector("a")?.getAttribute("href")).toBe("mailto:me@example.com");
  });

  it("turns own-origin channel and profile links into chips", () => {
    const origin = window.location.origin;
    const c = draw(`[c](${origin}/servers/s_1/channels/c_2) [p](${origin}/profile/alice)`);
    expect(c.querySelector(".markup-channel")?.textContent).toContain("c_2");
    expect(c.querySelector(".markup-mention")?.textContent).toBe("@alice");
  });

  it.each<[string, string | null, string]>([
    ["![a](https://img.example/a.png)", "https://img.example/a.png", ""],
    ["![a](http://img.example/a.png)", null, "[Image: a]"],
    ["![a](data:image/png;base64,AAAA)", null, "[Image: a]"],
    ["![](javascript:alert(1))", null, "[Image: blocked]"],
  ])("%s", (input, src, text) => {
    const c = draw(input);
    expect(c.querySelector("img")?.getAttribute("src") ?? null).toBe(src);
    expect(c.textContent).toContain(text);
  });
});

describe("surfaces", () => {
  const text = "# Head\n> quote\n- item\n---\n![pic](https://img.example/p.png)\n[link](https://a.example)\n```js\ncode\n```\n$x$";
  it.each<[Surface, string[], string[]]>([
    ["message", ["h1", "blockquote", "ul", "hr", "img", "a", ".markup-codeblock"], []],
    ["embed", ["blockquote", "ul", "img", "a", ".markup-codeblock"], ["h1"]],
    ["inline", [".markup-math, .markup-math-loading"], ["h1", "blockquote", "ul", "li", "hr", "img", "a", "table", ".markup-codeblock", "br"]],
    ["compact", [], ["h1", "blockquote", "ul", "hr", "img", "a", ".markup-codeblock", ".markup-math", ".markup-math-loading", "br"]],
  ])("%s", (surface, present, absent) => {
    const c = draw(text, surface);
    for (const s of present) expect(c.querySelector(s), s).not.toBeNull();
    for (const s of absent) expect(c.querySelector(s), s).toBeNull();
    if (surface === "inline" || surface === "compact") expect(c.textContent).toContain("Head");
  });
});

describe("mentions", () => {
  it("names users from the message, then looks the rest up once per id", async () => {
    const content = "<@knownuser0000001> <@knownuser0000001> <@stranger00000001> <@mentioned0000001>";
    const mentions = [{ id: "mentioned0000001", username: "mia" }];
    const c = draw(content, "message", { mentions });
    expect(c.textContent).toContain("@mia");
    expect(c.textContent).toContain("…");
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(c.textContent).toContain("@user-01");
    expect(c.textContent).toContain("Unknown user");
    draw(content, "message", { mentions });
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(lookups.flat().sort()).toEqual(["knownuser0000001", "stranger00000001"]);
  });

  it("calls onUserMention with the name, and a chip that found nobody does not react", async () => {
    const onUserMention = vi.fn();
    const c = draw("@bob <@stranger00000001>", "message", { onUserMention });
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    fireEvent.click(screen.getByText("@bob"));
    fireEvent.click(screen.getByText("Unknown user"));
    expect(onUserMention).toHaveBeenCalledTimes(1);
    expect(onUserMention.mock.calls[0]![0]).toBe("bob");
    expect(c.querySelector(".markup-mention--everyone")).toBeNull();
  });

  it("draws roles in their colour and channels by name", () => {
    const c = draw("<@&role000000000001> <#chan000000000001>", "message", {
      roleResolver: () => ({ name: "mods", color: "#ff0000" }),
      channelResolver: () => ({ name: "general", type: "text", serverName: "HQ" }),
    });
    const role = c.querySelector(".markup-role") as HTMLElement;
    expect(role.textContent).toBe("@mods");
    expect(role.style.color).toBe("rgb(255, 0, 0)");
    expect(c.querySelector(".markup-channel")?.textContent).toBe("#general");
    expect(c.querySelector(".markup-channel")?.getAttribute("title")).toBe("HQ > #general");
  });
});

describe("spoilers and footnotes", () => {
  it("toggles a spoiler and parses its inside again", () => {
    const c = draw("||**hidden** :joy:||");
    const sp = c.querySelector(".markup-spoiler")!;
    expect(sp.getAttribute("title")).toBe("Click to reveal spoiler");
    expect(sp.querySelector("strong")?.textContent).toBe("hidden");
    expect(sp.textContent).toContain("😂");
    fireEvent.click(sp);
    expect(sp.getAttribute("title")).toBe("Click to hide");
  });

  it("stops nesting spoilers at six levels", () => {
    const c = draw("||".repeat(7) + "x" + "||".repeat(7));
    expect(c.querySelectorAll(".markup-spoiler").length).toBeLessThanOrEqual(6);
  });

  it("gives two messages' footnotes ids of their own", () => {
    const one = draw("a[^1]\n\n[^1]: first");
    const two = draw("b[^1]\n\n[^1]: second");
    const ref1 = one.querySelector(".markup-footnote-ref a")!.getAttribute("href")!;
    const ref2 = two.querySelector(".markup-footnote-ref a")!.getAttribute("href")!;
    expect(ref1).not.toBe(ref2);
    expect(one.querySelector(`[id='${ref1.slice(1)}']`)?.textContent).toContain("first");
    expect(two.querySelector(`[id='${ref2.slice(1)}']`)?.textContent).toContain("second");
  });
});

describe("footnotes of one message", () => {
  const notes = (c: HTMLElement) => [...c.querySelectorAll(".markup-footnotes li")].map((li) => li.textContent!.replace("↩", "").trim());
  const resolverA = () => null;
  const resolverB = () => null;

  // A view redrawn after other texts were parsed (here: its resolver changes) draws its own notes.
  it.each<[string, string, string, string[]]>([
    ["a text without notes", "plain " + Math.random(), "b[^1]\n\n[^1]: other's note", []],
    ["a text with notes", "a[^1]\n\n[^1]: own note " + Math.random(), "b[^1]\n\n[^1]: other's note", ["own note"]],
    ["a text whose notes come after an alert", "a[^n]\n\n> [!NOTE]\n> careful\n\n[^n]: own note " + Math.random(), "b[^1]\n\n[^1]: other's note", ["own note"]],
  ])("%s keeps its notes when another text's are parsed after it", (_, own, other, expected) => {
    const r = renderWithI18n(<MarkdownRenderer content={own} channelResolver={resolverA} />);
    draw(other + " " + Math.random());
    r.rerender(<MarkdownRenderer content={own} channelResolver={resolverB} />);
    expect(notes(r.container).map((n) => n.replace(/ [0-9.]+$/, ""))).toEqual(expected);
  });
});

describe("memoising and failures", () => {
  it("parses a text once for any number of views and redraws", () => {
    const content = "memo test **x** " + Math.random();
    const before = parseCount();
    const r = renderWithI18n(<MarkdownRenderer content={content} />);
    r.rerender(<MarkdownRenderer content={content} />);
    renderWithI18n(<MarkdownRenderer content={content} />);
    expect(parseCount() - before).toBe(1);
    renderWithI18n(<MarkdownRenderer content={content} surface="compact" />);
    expect(parseCount() - before).toBe(2);
  });

  it("shows a text the parser cannot take as written", async () => {
    const c = await drawn("- ".repeat(19_000) + "deep");
    expect(c.textContent).toContain("deep");
  });

  it.each(["[", "<", "$", "<@"])("shows 20,000 × %j as written instead of parsing it step by step", async (unit) => {
    const c = await drawn(unit.repeat(20_000));
    expect(c.querySelector(".markup--plain")?.textContent).toBe(unit.repeat(20_000));
  });

  it("still parses a long message of ordinary text", async () => {
    const c = await drawn("Some **bold** words, a :joy: and @bob here. ".repeat(200));
    expect(c.querySelector(".markup--plain")).toBeNull();
    expect(c.querySelectorAll("strong")).toHaveLength(200);
  });

  it.each<[string, string, string, string]>([
    ["table rows", "| a | b |\n|---|---|\n" + Array.from({ length: 2_500 }, (_, i) => `| r${i} | x |`).join("\n"), "td", "r2499"],
    ["footnotes", Array.from({ length: 1_000 }, (_, i) => `n[^${i}]`).join(" ") + "\n\n" + Array.from({ length: 1_000 }, (_, i) => `[^${i}]: d${i}`).join("\n"), ".markup-footnote-ref", "d999"],
    ["list items", "- **a**\n".repeat(3_000) + "\nend", "strong", "end"],
    ["paragraphs", "**p**\n\n".repeat(3_000) + "last", "strong", "last"],
  ])("draws at most its element budget of %s and the rest as text", async (_, input, selector, tail) => {
    const c = await drawn(input);
    const n = c.querySelectorAll(selector).length;
    expect(n).toBeGreaterThan(100);
    expect(n).toBeLessThanOrEqual(MAX_ELEMENTS);
    expect(c.querySelectorAll("*").length).toBeLessThanOrEqual(MAX_ELEMENTS * 2);
    expect(c.textContent).toContain(tail);
  });

  it("draws 400 nested list levels", async () => {
    const c = await drawn("- ".repeat(400) + "deep");
    expect(c.querySelectorAll("ul").length).toBeGreaterThan(100);
  });

  it("holds quotes at four levels", () => {
    const c = draw("> ".repeat(100) + "deep");
    expect(c.querySelectorAll("blockquote")).toHaveLength(4);
  });
});

describe("long texts, parsed in the worker", () => {
  const sized = (n: number, tag = "") => {
    const head = `**bold** ${tag} `;
    return head + "x".repeat(n - head.length);
  };

  it.each<[string, string, string, boolean]>([
    ["at the length threshold, parses on the page and draws at once", sized(OFF_THREAD_CHARS, "len"), "strong", false],
    ["one character longer, shows as written until the worker's tree comes", sized(OFF_THREAD_CHARS + 1, "len"), "strong", true],
    ["with lists nested one level less than the worker takes, parses on the page", "- ".repeat(OFF_THREAD_NESTING - 1) + "x", "li", false],
    ["with lists nested as deep as the worker takes, goes there", "- ".repeat(OFF_THREAD_NESTING) + "x", "li", true],
    ["with one markup character less than the worker takes, parses on the page", "**b** " + "<".repeat(OFF_THREAD_MARKS - 5), "strong", false],
    ["with as many markup characters as the worker takes, goes there", "**b** " + "<".repeat(OFF_THREAD_MARKS - 4), "strong", true],
  ])("a text %s", async (_, text, selector, offThread) => {
    const jobs = parseJobs.length;
    const c = draw(text);
    expect(c.querySelector(".markup--pending")?.textContent ?? null).toBe(offThread ? text : null);
    expect(c.querySelector(selector) === null).toBe(offThread);
    await waitFor(() => expect(c.querySelector(selector)).not.toBeNull());
    expect(c.querySelector(".markup--plain")).toBeNull();
    expect(parseJobs.slice(jobs).map((j) => j.text)).toEqual(offThread ? [text] : []);
  });

  it("draws a long text shown before from its kept tree, at once and without another parse", async () => {
    const text = sized(5_000, "again");
    await drawn(text);
    cleanup();
    const jobs = parseJobs.length;
    const c = draw(text);
    expect(c.querySelector(".markup--pending")).toBeNull();
    expect(c.querySelectorAll("strong")).toHaveLength(1);
    expect(parseJobs.length).toBe(jobs);
  });

  it("keeps each surface's tree apart", async () => {
    const text = sized(5_000, "$x^2$ surfaces");
    const full = await drawn(text);
    const compact = await drawn(text, "compact");
    // Formulas are drawn (in whatever state the typesetter is) in full messages only.
    const maths = "[class*='markup-math']";
    expect(full.querySelector(maths)).not.toBeNull();
    expect(compact.querySelector(maths)).toBeNull();
    expect(compact.textContent).toContain("$x^2$");
    expect(parseJobs.filter((j) => j.text === text).map((j) => j.surface)).toEqual(["message", "compact"]);
  });
});

describe("big trees", () => {
  // Both within the element budget; `rest` is how the text past a slice shows.
  it.each<[string, string, string, number, string]>([
    ["parsed on the page", "**a** ".repeat(300), "strong", 300, "**a**"],
    ["from the worker", "| a | b |\n|---|---|\n" + "| **1** | 2 |\n".repeat(200), "td", 400, "**1**"],
  ])("%s draw a slice per frame, the rest as text, up to the element budget", async (_, input, selector, all, rest) => {
    const c = draw(input);
    await waitFor(() => expect(c.querySelector(".markup--pending")).toBeNull());
    const first = c.querySelectorAll(selector).length;
    expect(first).toBeGreaterThan(0);
    expect(first).toBeLessThanOrEqual(DRAW_SLICE);
    expect(c.querySelector("[data-drawing]")).not.toBeNull();
    expect(c.textContent).toContain(rest);
    await waitFor(() => expect(c.querySelector("[data-drawing]")).toBeNull(), { timeout: 10_000 });
    expect(c.querySelectorAll(selector)).toHaveLength(all);
    expect(c.textContent).not.toContain(rest);
  });
});

describe("parseInline", () => {
  it("draws rule elements between text pieces", () => {
    const ctx: RenderContext = { surface: "inline", rules: ALL_INLINE_RULES, channelResolver: () => null, roleResolver: () => null, idPrefix: "t" };
    const { container } = renderWithI18n(<span>{parseInline("hi :joy: ||x|| #fff", ALL_INLINE_RULES, ctx)}</span>);
    expect(container.textContent).toContain("hi 😂");
    expect(container.querySelector(".markup-spoiler")).not.toBeNull();
    expect(container.textContent).toContain("#fff");
  });
});

describe("emoji pictures", () => {
  it.each<[string, string, Surface | undefined, string[]]>([
    ["typed in a paragraph", "gg 👍🏽 **wp 🎉**", undefined, ["👍🏽", "🎉"]],
    ["from a shortcode", "nice :joy:", undefined, ["😂"]],
    ["inside a spoiler and a quote", "> ||🔥||", undefined, ["🔥"]],
    ["on a one-line surface", "a\n😀", "inline", ["😀"]],
    ["escaped text around one", "\\*😀\\*", undefined, ["😀"]],
  ])("%s draws each emoji from the atlas and keeps the text", (_, content, surface, pictures) => {
    const c = draw(content, surface);
    expect([...c.querySelectorAll(".emoji")].map((e) => e.textContent)).toEqual(pictures);
    for (const p of pictures) expect(c.textContent).toContain(p);
  });

  it("leaves code as written", () => {
    const c = draw("`😀` and\n```\n🎉\n```");
    expect(c.querySelectorAll(".emoji")).toHaveLength(0);
  });
});
