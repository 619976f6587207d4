import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../core/api/apiError";
import { initI18n } from "../../i18n";

const calls: { url: string; method?: string; body?: unknown }[] = [];
let answer: (url: string, method?: string) => Promise<unknown> = async () => ({ data: [] });
vi.mock("../../core/api/apiFetch", () => ({
  apiFetch: (url: string, opts: { method?: string; body?: unknown } = {}) => {
    calls.push({ url, method: opts.method, body: opts.body });
    return answer(url, opts.method);
  },
}));

const P = await import("./personalEmoji");
const { resolvedEmoji } = await import("./emojiResolver");

const KiB = 1024;
const emoji = (id: string, name: string) => ({ id, name, url: `https://cdn.test/${id}.png`, animated: false, createdAt: "2026-12-01T00:00:00Z" });
const state = () => P.personalEmojiStore.getState();

beforeAll(() => initI18n());
beforeEach(() => {
  P.resetPersonalEmoji();
  calls.length = 0;
  answer = async () => ({ data: [emoji("p1", "mine")] });
});

describe("personal emoji files", () => {
  it.each([
    ["big.png", 300 * KiB, "A still emoji has to be under 256KB."],
    ["big.gif", 300 * KiB, null],
    ["edge.webp", 256 * KiB, null],
    ["photo.JPEG", 256 * KiB + 1, "A still emoji has to be under 256KB."],
    ["huge.gif", 10 * 1024 * KiB + 1, "An animated emoji has to be under 10MB."],
    ["anim.GIF", 10 * 1024 * KiB, null],
    ["drawing.bmp", 1 * KiB, "Emoji have to be a PNG, GIF, JPEG or WebP."],
    // The type is judged by the name, whatever the content.
    ["png", 1 * KiB, "Emoji have to be a PNG, GIF, JPEG or WebP."],
  ])("%s of %i bytes → %s", (name, size, refusal) => {
    expect(P.checkEmojiFile({ name, size })).toBe(refusal);
  });

  it.each([
    ["party parrot", "party_parrot"],
    ["  spaced  ", "spaced"],
    ["café-time!", "caf__time_"],
    ["a".repeat(40), "a".repeat(32)],
    ["🎉", "__"],
    ["   ", ""],
  ])("the name %j becomes %j", (raw, clean) => {
    expect(P.normaliseEmojiName(raw)).toBe(clean);
  });

  it("refuses a file before sending anything, and an empty name", async () => {
    const big = new File([new Uint8Array(300 * KiB)], "big.png");
    expect(await P.addPersonal("big", big)).toEqual({ ok: false, text: "A still emoji has to be under 256KB." });
    expect(await P.addPersonal("  ", new File([new Uint8Array(10)], "x.png"))).toEqual({ ok: false, text: "Letters, numbers and underscores only." });
    expect(calls).toHaveLength(0);
  });
});

describe("the personal emoji list", () => {
  it("loads once: a second call while loading shares the request, a later one asks nothing", async () => {
    const [a, b] = [P.loadPersonalEmoji(), P.loadPersonalEmoji()];
    expect(state().status).toBe("loading");
    await Promise.all([a, b]);
    await P.loadPersonalEmoji();
    expect(calls).toHaveLength(1);
    expect([state().status, state().list.map((e) => e.name), resolvedEmoji("p1")?.name]).toEqual(["ready", ["mine"], "mine"]);
  });

  it("is unavailable after a 404 and asks nothing more; other failures may be tried again", async () => {
    answer = async () => {
      throw new ApiError("HTTP 404", 404);
    };
    await P.loadPersonalEmoji();
    await P.loadPersonalEmoji();
    expect([state().status, calls.length, P.personalStatusText("unavailable")]).toEqual(["unavailable", 1, "Personal emoji aren’t available on this server yet."]);

    P.resetPersonalEmoji();
    calls.length = 0;
    answer = async () => {
      throw new ApiError("HTTP 500", 500);
    };
    await P.loadPersonalEmoji();
    expect([state().status, P.personalStatusText("error")]).toEqual(["error", "We couldn’t load your emoji just now."]);
    answer = async () => ({ data: [emoji("p2", "again")] });
    await P.loadPersonalEmoji();
    expect([state().status, state().list.map((e) => e.id), calls.length]).toEqual(["ready", ["p2"], 2]);
  });

  it("after a sign-out, loads the next account's list and drops a late answer for the previous one", async () => {
    let release!: (v: unknown) => void;
    answer = () => new Promise((r) => (release = r));
    const first = P.loadPersonalEmoji();
    P.resetPersonalEmoji();
    answer = async () => ({ data: [emoji("p9", "next_one")] });
    await P.loadPersonalEmoji();
    release({ data: [emoji("p1", "previous")] });
    await first;
    expect([state().status, state().list.map((e) => e.name)]).toEqual(["ready", ["next_one"]]);
  });

  it("adds, renames and deletes, keeping the list and the resolved map in step", async () => {
    await P.loadPersonalEmoji();
    answer = async (_url, method) => (method === "POST" ? { data: emoji("p3", "new_one") } : undefined);
    const added = await P.addPersonal("new one", new File([new Uint8Array(300 * KiB)], "anim.gif"));
    expect(added).toMatchObject({ ok: true, text: ":new_one: is yours." });
    const form = calls.at(-1)!.body as FormData;
    expect([form.get("name"), (form.get("file") as File).name]).toEqual(["new_one", "anim.gif"]);

    expect(await P.renamePersonal("p3", "  better name ")).toEqual({ ok: true, text: "" });
    expect(calls.at(-1)).toMatchObject({ method: "PATCH", body: { name: "better_name" } });
    expect([state().list.map((e) => e.name), resolvedEmoji("p3")?.name]).toEqual([["mine", "better_name"], "better_name"]);
    expect(await P.renamePersonal("p3", " ")).toEqual({ ok: false, text: "Letters, numbers and underscores only." });

    expect(await P.deletePersonal("p3")).toEqual({ ok: true, text: "" });
    expect([state().list.map((e) => e.id), resolvedEmoji("p3")]).toEqual([["p1"], null]);
  });

  it("shows the server's refusal when it gave one, else a plain failure text", async () => {
    await P.loadPersonalEmoji();
    const file = new File([new Uint8Array(10)], "x.png");
    answer = async () => {
      throw new ApiError("You already have an emoji with that name", 400, { message: "You already have an emoji with that name" });
    };
    expect(await P.addPersonal("mine", file)).toEqual({ ok: false, text: "You already have an emoji with that name" });
    answer = async () => {
      throw new TypeError("Failed to fetch");
    };
    expect(await P.addPersonal("mine", file)).toEqual({ ok: false, text: "Could not upload that emoji." });
    expect(await P.renamePersonal("p1", "x")).toEqual({ ok: false, text: "Could not rename that emoji." });
    expect(await P.deletePersonal("p1")).toEqual({ ok: false, text: "Could not delete that emoji." });
    expect(state().list.map((e) => e.name)).toEqual(["mine"]);
  });
});
