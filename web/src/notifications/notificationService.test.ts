import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installHost, removeHost } from "../host/testHost";
import { getPermissionStatus, openNotificationSettings, requestPermission, sendNotification, shellIcon } from "./notificationService";

describe("the shell's icon rule", () => {
  it.each([
    ["/avatars/a.png", undefined],
    ["file:///etc/passwd", undefined],
    ["https://cdn.example.com/a.png", "https://cdn.example.com/a.png"],
    ["http://127.0.0.1:4600/a.png", "http://127.0.0.1:4600/a.png"],
    ["", undefined],
    ["avatars/a.png", undefined],
    ["data:image/png;base64,AAAA", undefined],
  ])("%j → %j", (icon, passed) => {
    expect(shellIcon(icon)).toBe(passed);
  });
});

describe("in the desktop shell", () => {
  let granted = true;
  let answer = "granted";
  let host: ReturnType<typeof installHost>;
  beforeEach(() => {
    localStorage.clear();
    granted = true;
    answer = "granted";
    host = installHost(async (cmd) => {
      if (cmd === "plugin:notification|is_permission_granted") return granted;
      if (cmd === "plugin:notification|request_permission") return answer;
      if (cmd === "show_rich_notification") throw "unsupported";
      if (cmd === "open_notification_settings") return true;
      return null;
    });
  });
  afterEach(removeHost);

  const calls = (cmd: string) => host.invoke.mock.calls.filter((c) => c[0] === cmd).map((c) => c[1]);

  it("sends through the add-on after the rich command fails, with a local icon dropped and the tag as group", async () => {
    await sendNotification({ title: "Eve", body: "hi", icon: "/avatars/eve.png", tag: "m1", deepLink: "corvel://dm/u_eve?n=m1" });
    expect(calls("show_rich_notification")).toEqual([{ title: "Eve", body: "hi", iconUrl: null, deepLink: "corvel://dm/u_eve?n=m1" }]);
    expect(calls("plugin:notification|notify")).toEqual([{ options: { title: "Eve", body: "hi", group: "m1" } }]);
    await sendNotification({ title: "Eve", icon: "https://cdn.example.com/e.png" });
    expect(calls("plugin:notification|notify")[1]).toEqual({ options: { title: "Eve", body: "", icon: "https://cdn.example.com/e.png" } });
  });

  it("shows nothing without permission", async () => {
    granted = false;
    await sendNotification({ title: "Eve" });
    expect(calls("plugin:notification|notify")).toEqual([]);
  });

  it("remembers a refusal until permission is found granted", async () => {
    granted = false;
    expect(await getPermissionStatus()).toBe("default");
    answer = "denied";
    expect(await requestPermission()).toBe("denied");
    expect(localStorage.getItem("corvel-notif-denied")).toBe("true");
    expect(await getPermissionStatus()).toBe("denied");
    granted = true;
    expect(await getPermissionStatus()).toBe("granted");
    expect(localStorage.getItem("corvel-notif-denied")).toBeNull();
  });

  it("opens the desktop's settings; a failing command answers false", async () => {
    expect(await openNotificationSettings()).toBe(true);
    removeHost();
    installHost(async () => {
      throw "no settings program";
    });
    expect(await openNotificationSettings()).toBe(false);
  });
});

describe("in a browser", () => {
  it("has no settings to open and answers unknown without the Notification API", async () => {
    expect(await openNotificationSettings()).toBe(false);
    expect(typeof Notification).toBe("undefined");
    expect(await getPermissionStatus()).toBe("unknown");
  });
});
