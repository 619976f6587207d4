import { afterEach, describe, expect, it, vi } from "vitest";
import { confirmExternalLink, decideLink, externalLinkStore, storedTrustedHosts, trustHost, TRUSTED_DOMAINS_KEY } from "./externalLink";
import { nextMenuIndex, placeMenu } from "./menuPlacement";
import { placeTip, tipSide } from "./tooltipPlacement";

const PAGE = "app://localhost/dm/u1";
const TRUSTED = ["localhost", "corvel.example"];

describe("link decisions", () => {
  it.each([
    ["same origin", "app://localhost/servers/s1", "open"],
    ["a relative path resolves to the page's origin", "/settings", "open"],
    ["mailto", "mailto:a@b.example", "open"],
    ["tel", "tel:+123", "open"],
    ["a trusted host", "https://corvel.example/x", "open"],
    ["a trusted host in capitals", "https://CORVEL.example/x", "open"],
    ["localhost over http", "http://localhost:8080/", "open"],
    ["javascript", "javascript:alert(1)", "refuse"],
    ["javascript in capitals with spaces", "  JavaScript:alert(1)", "refuse"],
    ["data", "data:text/html,<script>1</script>", "refuse"],
    ["file", "file:///etc/passwd", "refuse"],
    ["a custom scheme", "steam://run/1", "refuse"],
    ["text that does not parse", "http://[::1", "refuse"],
    ["another host on the page's scheme", "app://elsewhere/x", "refuse"],
    ["an untrusted web host", "https://example.org/a?b=1", "ask"],
    ["a subdomain of a trusted host is not trusted", "https://evil.corvel.example/", "ask"],
    ["a trusted name inside another host", "https://corvel.example.evil.test/", "ask"],
  ])("%s", (_name, url, action) => {
    expect(decideLink(url, PAGE, TRUSTED).action).toBe(action);
  });

  it("asks with the host as the URL parser gives it", () => {
    expect(decideLink("https://BÜCHER.example/x", PAGE, TRUSTED)).toEqual({ action: "ask", url: "https://xn--bcher-kva.example/x", host: "xn--bcher-kva.example" });
  });

  afterEach(() => {
    localStorage.clear();
    externalLinkStore.setState({ isOpen: false, url: "", domain: "" });
  });

  it("opens the dialog only for links it asks about; a host trusted with the dialog opens directly after", () => {
    expect(confirmExternalLink("javascript:alert(1)")).toBe(false);
    expect(externalLinkStore.getState().isOpen).toBe(false);
    expect(confirmExternalLink("https://example.org/a")).toBe(false);
    expect(externalLinkStore.getState()).toEqual({ isOpen: true, url: "https://example.org/a", domain: "example.org" });
    trustHost("Example.org");
    expect(JSON.parse(localStorage.getItem(TRUSTED_DOMAINS_KEY)!)).toEqual(["example.org"]);
    expect(confirmExternalLink("https://example.org/b")).toBe(true);
  });

  it("a stored list that is not a list of names is ignored", () => {
    for (const bad of ["{", '{"a":1}', '[1,null,"Ok.example"]']) {
      localStorage.setItem(TRUSTED_DOMAINS_KEY, bad);
      expect(storedTrustedHosts()).toEqual(bad.startsWith("[") ? ["ok.example"] : []);
    }
  });
});

describe("menu placement", () => {
  const view = { width: 800, height: 600 };
  const size = { width: 208, height: 320 };
  it.each([
    [100, 100, { left: 100, top: 100 }],
    [790, 100, { left: 584, top: 100 }],
    [100, 590, { left: 100, top: 272 }],
    [-20, -20, { left: 8, top: 8 }],
    [800, 600, { left: 584, top: 272 }],
  ])("at %i,%i the menu goes to %j", (x, y, pos) => {
    expect(placeMenu(x, y, size, view)).toEqual(pos);
  });

  it("a window smaller than the menu keeps the margin at the top left", () => {
    expect(placeMenu(50, 50, size, { width: 150, height: 200 })).toEqual({ left: 8, top: 8 });
  });

  it.each([
    [-1, 3, "ArrowDown", 0],
    [-1, 3, "ArrowUp", 2],
    [2, 3, "ArrowDown", 0],
    [0, 3, "ArrowUp", 2],
    [1, 3, "ArrowDown", 2],
    [0, 0, "ArrowDown", -1],
  ] as const)("from %i of %i, %s goes to %i", (from, count, key, to) => {
    expect(nextMenuIndex(from, count, key)).toBe(to);
  });
});

describe("tooltip placement", () => {
  const view = { width: 800, height: 600 };
  const box = (left: number, top: number, width = 40, height = 20) => ({ left, top, width, height, right: left + width, bottom: top + height });
  const tip = { width: 100, height: 30 };
  it.each([
    ["right by default", box(100, 100), null, { left: 152, top: 95 }],
    ["top", box(100, 100), "top", { left: 70, top: 58 }],
    ["bottom", box(100, 100), "bottom", { left: 70, top: 132 }],
    ["an unknown side is right", box(100, 100), "left", { left: 152, top: 95 }],
    ["kept inside on the right edge", box(740, 100), null, { left: 692, top: 95 }],
    ["kept inside at the top", box(5, 2), "top", { left: 8, top: 8 }],
  ])("%s", (_name, anchor, pos, at) => {
    expect(placeTip(anchor, tip, tipSide(pos), view)).toEqual(at);
  });
});

describe("developer mode", () => {
  it("a storage that refuses leaves the switch working for the page", async () => {
    vi.resetModules();
    const spy = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    const set = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    const dm = await import("../../core/developerMode");
    expect(dm.isDeveloperMode()).toBe(false);
    dm.setDeveloperMode(true);
    expect(dm.isDeveloperMode()).toBe(true);
    spy.mockRestore();
    set.mockRestore();
    localStorage.setItem(dm.DEVELOPER_MODE_KEY, "true");
    vi.resetModules();
    expect((await import("../../core/developerMode")).isDeveloperMode()).toBe(true);
  });
});
