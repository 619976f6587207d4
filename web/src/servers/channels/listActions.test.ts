import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { accessToken, json, scriptFetch } from "../../core/session/testSupport";
import { authState } from "../../core/session/authState";
import { setServerCategories } from "../categoryActions";
import { writeServerChannels } from "../channelActions";
import { processCategoryCreate } from "../channelProc";
import { setServerHooks } from "../hooks";
import { resetServerArea } from "../reset";
import { categoryPendingNonces, getServerState } from "../serverStoreState";
import type { Category, Channel } from "../types";
import { createCategory, deleteCategory, editCategory, fetchMissingCategories, saveCategoryOrder } from "./listActions";
import { acceptVoiceClick, clickVoiceChannel, resetVoiceClicks, takeAutoJoin, AUTO_JOIN_KEY } from "./voiceRows";
import { autoRouteAllowed, channelIdFromPath, noteAutoRoute } from "../page/autoRoute";

const toasts = vi.hoisted(() => [] as string[]);
vi.mock("../../ui/dialogs", async (load) => ({ ...(await load<object>()), showToast: (m: string) => toasts.push(m) }));

const cat = (id: string, position: number, extra: Partial<Category> = {}): Category => ({ id, serverId: "s1", name: id, position, color: "red", ...extra });
const ch = (id: string, categoryId: string | null): Channel => ({ id, serverId: "s1", name: id, type: "text", categoryId });
const cats = () => (getServerState().serverCategories.s1 ?? []).map((c) => c.id);

beforeAll(() => initI18n());
beforeEach(() => {
  resetServerArea();
  sessionStorage.clear();
  authState.setState({ user: { id: "u1" } as never, isAuthenticated: true, jwt: accessToken() });
  setServerCategories("s1", [cat("k1", 0), cat("k2", 1)]);
  writeServerChannels("s1", [ch("a", "k1"), ch("b", "k2")]);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("category changes", () => {
  it("a created category shows at once and is removed when the platform refuses", async () => {
    let seenDuring: string[] = [];
    const calls = scriptFetch(() => {
      seenDuring = cats();
      return json(500, { message: "boom" });
    });
    const res = await createCategory("s1", "New", "var(--role-staff)");
    const nonce = (calls[0].body as { nonce: string }).nonce;
    expect(calls[0].body).toEqual({ name: "New", emoji: "📁", color: "var(--role-staff)", position: 0, nonce });
    expect(seenDuring).toContain(nonce);
    expect(res.success).toBe(false);
    expect(cats()).toEqual(["k1", "k2"]);
    expect(categoryPendingNonces.has(nonce)).toBe(false);
  });

  it("the echo and the answer together leave one real category", async () => {
    scriptFetch((_u, body) => {
      const nonce = (body as { nonce: string }).nonce;
      processCategoryCreate({ id: "k9", serverId: "s1", name: "New", position: 0, nonce });
      return json(200, { success: true, data: { category: { id: "k9", serverId: "s1", name: "New", position: 0 } } });
    });
    expect((await createCategory("s1", "New", "x")).success).toBe(true);
    expect(cats().sort()).toEqual(["k1", "k2", "k9"]);
  });

  it("a refused edit puts the old category back", async () => {
    scriptFetch(() => json(200, { success: false, message: "no" }));
    const res = await editCategory("s1", "k1", { name: "Renamed", color: "blue" });
    expect(res).toEqual({ success: false, error: "no" });
    expect(getServerState().serverCategories.s1.find((c) => c.id === "k1")).toMatchObject({ name: "k1", color: "red" });
  });

  it("a delete moves its channels out at once and restores both when refused", async () => {
    let during: Array<[string, unknown]> = [];
    scriptFetch(() => {
      during = getServerState().serverChannels.s1.map((c) => [c.id, c.categoryId]);
      return json(403, { message: "nope" });
    });
    await deleteCategory("s1", "k1");
    expect(during).toEqual([["a", "uncategorized"], ["b", "k2"]]);
    expect(cats()).toEqual(["k1", "k2"]);
    expect(getServerState().serverChannels.s1.map((c) => c.categoryId)).toEqual(["k1", "k2"]);
  });

  it("a category order is stored at once and put back on failure", async () => {
    const ordered = [cat("k2", 0), cat("k1", 1)];
    let during: string[] = [];
    const calls = scriptFetch(() => {
      during = cats();
      return json(500, {});
    });
    await saveCategoryOrder("s1", ordered);
    expect(during).toEqual(["k2", "k1"]);
    expect(calls[0].body).toEqual({ categoryOrders: [{ categoryId: "k2", position: 0 }, { categoryId: "k1", position: 1 }] });
    expect(cats()).toEqual(["k1", "k2"]);
  });

  it("a category fetch that never answers is given up after three seconds", async () => {
    vi.useFakeTimers();
    setServerCategories("s1", []);
    vi.stubGlobal(
      "fetch",
      vi.fn((_u: string, init: RequestInit) => new Promise((_ok, fail) => init.signal?.addEventListener("abort", () => fail(new DOMException("aborted", "AbortError"))))),
    );
    const done = fetchMissingCategories("s1");
    await vi.advanceTimersByTimeAsync(3000);
    await done;
    expect(cats()).toEqual([]);
  });
});

describe("voice rows", () => {
  beforeEach(() => resetVoiceClicks());

  it("refuses without the right to connect", async () => {
    toasts.length = 0;
    const { permissionState } = await import("../permissionState");
    permissionState.setState({ userPermissions: { s1: { server: 1 } } } as never);
    await clickVoiceChannel({ id: "v1", serverId: "s1", type: "voice" }, { preview: false, member: true, open: () => {} }, 5000);
    expect(toasts).toEqual(["You do not have permission to connect to this voice channel"]);
  });

  it("ignores a click within 100 ms of the previous one", () => {
    expect([acceptVoiceClick(1000), acceptVoiceClick(1099), acceptVoiceClick(1199), acceptVoiceClick(1300)]).toEqual([true, false, true, true]);
  });

  it("a newer click aborts the older pending join", async () => {
    const joins: Array<(ok: boolean) => void> = [];
    setServerHooks({ joinVoiceChannel: () => new Promise<boolean>((ok) => joins.push(ok)) });
    const { permissionState } = await import("../permissionState");
    permissionState.setState({ userPermissions: { s1: { server: 2 ** 16 } } } as never);
    toasts.length = 0;
    const opened: string[] = [];
    const first = clickVoiceChannel({ id: "v1", serverId: "s1", type: "voice" }, { preview: false, member: true, open: () => opened.push("v1") }, 1000);
    const second = clickVoiceChannel({ id: "v2", serverId: "s1", type: "voice" }, { preview: false, member: true, open: () => opened.push("v2") }, 1200);
    joins[0](false);
    joins[1](true);
    await Promise.all([first, second]);
    expect(opened).toEqual(["v1", "v2"]);
    expect(toasts).toEqual([]);
  });

  it.each([
    ["this channel, fresh", { channelId: "v1", timestamp: 5000 }, 9000, true],
    ["this channel, 10 s old", { channelId: "v1", timestamp: 0 }, 10_000, false],
    ["another channel", { channelId: "v2", timestamp: 5000 }, 6000, false],
    ["a future time", { channelId: "v1", timestamp: 9000 }, 5000, false],
    ["a text time", { channelId: "v1", timestamp: "5000" }, 6000, false],
  ])("the move marker for %s: %s", (_n, mark, now, taken) => {
    sessionStorage.setItem(AUTO_JOIN_KEY, JSON.stringify(mark));
    expect(takeAutoJoin("v1", now)).toBe(taken);
    expect(sessionStorage.getItem(AUTO_JOIN_KEY) === null).toBe(taken);
  });

  it("a broken move marker is ignored", () => {
    sessionStorage.setItem(AUTO_JOIN_KEY, "{not json");
    expect(takeAutoJoin("v1", 0)).toBe(false);
  });
});

describe("automatic route", () => {
  it("happens once per server per visit, and on narrow screens not within a second", () => {
    const m = { routed: new Set<string>(), lastAt: -Infinity };
    expect(autoRouteAllowed(m, "s1", false, 0)).toBe(true);
    noteAutoRoute(m, "s1", 0);
    expect(autoRouteAllowed(m, "s1", false, 5000)).toBe(false);
    expect(autoRouteAllowed(m, "s2", true, 999)).toBe(false);
    expect(autoRouteAllowed(m, "s2", true, 1000)).toBe(true);
    expect(autoRouteAllowed(m, "s2", false, 10)).toBe(true);
  });

  it.each([
    ["/servers/s1", null],
    ["/servers/s1/channels/c%201", "c 1"],
    ["/servers/s1/channels/c2/threads/p9", "c2"],
    ["/servers/s1/channels/%E0%A4%A", null],
  ])("reads the channel of %s", (path, id) => {
    expect(channelIdFromPath(path)).toBe(id);
  });
});
