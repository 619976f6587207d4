// Corvel's service worker: web push and notification clicks only. It caches nothing and has no
// fetch handler, so every request goes to the network as if it were not installed.
const ID = /^[a-zA-Z0-9_-]{1,64}$/;

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) => Promise.all(keys.map((k) => caches.delete(k))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) => Promise.all(keys.map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

function windows() {
  return self.clients.matchAll({ type: "window", includeUncontrolled: true });
}

self.addEventListener("push", (event) => {
  if (!event.data) return;
  let payload;
  try {
    payload = event.data.json();
  } catch {
    payload = { title: "Corvel", body: event.data.text() };
  }
  if (!payload || typeof payload !== "object") payload = { title: "Corvel", body: String(payload) };
  event.waitUntil(
    windows().then((list) => {
      // A focused window shows the notification itself.
      if (list.some((c) => c.focused)) return undefined;
      const data = payload.data && typeof payload.data === "object" ? payload.data : {};
      return self.registration.showNotification(payload.title || "Corvel", {
        body: payload.body || "New message received",
        icon: "/images/icon.png",
        badge: "/images/badge.png",
        tag: payload.tag || data.type || "corvel-notification",
        data,
        actions: [
          { action: "open", title: "Open" },
          { action: "dismiss", title: "Dismiss" },
        ],
      });
    }),
  );
});

function pathFor(data) {
  if (ID.test(String(data.serverId ?? "")) && ID.test(String(data.channelId ?? ""))) return `/servers/${data.serverId}/channels/${data.channelId}`;
  if (data.type === "dm_message" && ID.test(String(data.channelId ?? ""))) return `/dm/${data.channelId}`;
  return "/";
}

self.addEventListener("notificationclick", (event) => {
  event.notification.close();
  if (event.action === "dismiss") return;
  const data = event.notification.data && typeof event.notification.data === "object" ? event.notification.data : {};
  event.waitUntil(
    windows().then((list) => {
      const own = list.find((c) => new URL(c.url).origin === self.location.origin);
      if (own) {
        own.postMessage({ type: "NOTIFICATION_CLICK", data });
        return own.focus();
      }
      return self.clients.openWindow(pathFor(data));
    }),
  );
});
