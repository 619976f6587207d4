import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { API_BACKEND } from "../core/api/backends";

const apiFetch = vi.fn();
vi.mock("../core/api/apiFetch", () => ({ apiFetch: (...a: unknown[]) => apiFetch(...a) }));

const { buildProfile, clearProfileCache, fetchUserProfile, getCachedProfile, invalidateProfile } = await import("./userProfileCache");
const { isPlatformBanned, resetPlatformBanForTests } = await import("../core/session/platformBan");
const { generatedAvatar, generatedAvatarCacheSize, AVATAR_BACKGROUNDS, AVATAR_CACHE_SIZE } = await import("../ui/generatedAvatar");

beforeEach(() => {
  vi.useFakeTimers();
  clearProfileCache();
  resetPlatformBanForTests();
  apiFetch.mockReset();
  apiFetch.mockImplementation((url: string) => Promise.resolve({ user: { id: new URLSearchParams(url.split("?")[1]).get("userId"), name: "N", isBanned: true } }));
});
afterEach(() => vi.useRealTimers());

describe("profile cache", () => {
  it("shares one lookup per user and server within a minute; with and without a server are separate", async () => {
    const [a, b] = await Promise.all([fetchUserProfile("u 1", "s/1"), fetchUserProfile("u 1", "s/1")]);
    await fetchUserProfile("u 1", "s/1");
    await fetchUserProfile("u 1");
    expect(a).toBe(b);
    expect(apiFetch.mock.calls.map((c) => c[0])).toEqual([`${API_BACKEND}/get_profile?userId=u%201&serverId=s%2F1`, `${API_BACKEND}/get_profile?userId=u%201`]);
    expect(isPlatformBanned("u 1")).toBe(true);
  });

  it("entries live 60 seconds; invalidation and clearing drop them", async () => {
    await fetchUserProfile("u1");
    await fetchUserProfile("u1", "s1");
    vi.advanceTimersByTime(59_999);
    expect(getCachedProfile("u1")).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(getCachedProfile("u1")).toBeNull();
    await fetchUserProfile("u1");
    invalidateProfile("u1");
    expect([getCachedProfile("u1"), getCachedProfile("u1", "s1")]).toEqual([null, null]);
    await fetchUserProfile("u1", "s1");
    clearProfileCache();
    expect(getCachedProfile("u1", "s1")).toBeNull();
  });

  it("a lookup running while the cache is cleared is not stored", async () => {
    let answer!: (v: unknown) => void;
    apiFetch.mockReturnValueOnce(new Promise((ok) => (answer = ok)));
    const running = fetchUserProfile("u1");
    clearProfileCache();
    answer({ user: { id: "u1" } });
    await running;
    expect(getCachedProfile("u1")).toBeNull();
  });

  it("failures reach the caller and leave nothing behind", async () => {
    apiFetch.mockRejectedValueOnce(new Error("down"));
    await expect(fetchUserProfile("u1")).rejects.toThrow("down");
    await fetchUserProfile("u1");
    expect(apiFetch).toHaveBeenCalledTimes(2);
  });

  it("takes only non-empty member fields and the registration date's fallbacks", () => {
    expect(
      buildProfile({
        user: { id: "u1", name: "Ann", created_at: "2026-01-01", secret: "x" },
        serverMember: { nickname: "", serverTag: "HQ", roles: [], joinedAt: "2026-02-02", isOwner: false },
      }),
    ).toEqual({ id: "u1", name: "Ann", registered: "2026-01-01", serverTag: "HQ", joinedAt: "2026-02-02", isOwner: false });
    expect(buildProfile({ id: "u2", registered: "r" })).toEqual({ id: "u2", registered: "r" });
  });
});

describe("generated avatars", () => {
  it("give one picture per seed on one of the five backgrounds, keeping the newest 500", () => {
    const a = generatedAvatar("u_alice");
    expect(generatedAvatar("u_alice")).toBe(a);
    expect(generatedAvatar("u_bob")).not.toBe(a);
    expect(generatedAvatar("")).toBe(generatedAvatar("default"));
    for (let i = 0; i < 50; i++) {
      const svg = decodeURIComponent(generatedAvatar(`seed${i}`).split(",")[1]);
      expect(AVATAR_BACKGROUNDS.some((bg) => svg.includes(`fill="#${bg}"`))).toBe(true);
    }
    for (let i = 0; i < 700; i++) generatedAvatar(`many${i}`);
    expect(generatedAvatarCacheSize()).toBe(AVATAR_CACHE_SIZE);
    // Still the same picture after being pushed out.
    expect(generatedAvatar("u_alice")).toBe(a);
  });
});
