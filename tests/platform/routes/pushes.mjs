// Pushes: direct messages and mentions sent through the send route, friend requests and
// accepts reach their receiver as PUSH_NOTIFICATION unless `ctx.pushAllowed` says no (global
// mute, mutes, levels). In live mode (`--live`) the demo account's friends write now and then.
import { deliverToUser } from "../gateway/realtime.mjs";
import { channelContext } from "./servers.mjs";
import { can } from "./serverRules.mjs";
import { socialState } from "./social.mjs";
import { DEMO } from "../fixtures/world.mjs";

const LIVE_EVERY_MS = 45_000;
const LIVE_LINES = [
  "you around tonight?",
  "that last round was **wild**",
  "queue up in 10?",
  "did you see the patch notes",
  "gg, rematch tomorrow?",
  "sending you the clip now",
];

const isMember = (server, userId) => !!server?.members.some((m) => m.userId === userId);

function push(ctx, to, type, title, body, data) {
  const payload = { type, title, body, data };
  deliverToUser(ctx, to, "PUSH_NOTIFICATION", payload);
  (ctx.model.pushLog ??= []).push({ to, ...payload });
}

export function register(ctx) {
  const userOf = (id) => ctx.world.users.find((u) => u.id === id);

  (ctx.messagePosted ??= []).push((m, sender) => {
    if (m.messageType === "system") return;
    const from = { senderId: sender.id, senderAvatar: sender.avatarUrl || "", messageId: m.id, mentions: m.mentions ?? [] };
    const title = sender.displayName || sender.username;
    if (m.isDirect) {
      if (m.receiverId === sender.id || !ctx.pushAllowed(m.receiverId, { kind: "dm" })) return;
      push(ctx, m.receiverId, "dm_message", title, m.content, { ...from, channelId: sender.id });
      return;
    }
    const c = channelContext(ctx, m.channelId);
    if (!c) return;
    const where = { serverId: c.server.id, channelId: c.channel.id };
    const told = new Set();
    for (const x of m.mentions ?? []) {
      const u = x.id;
      if (u === sender.id || told.has(u) || !isMember(c.server, u) || !can(c.server, u, "VIEW_CHANNELS", c.channel.id)) continue;
      told.add(u);
      if (!ctx.pushAllowed(u, { kind: "mention", ...where })) continue;
      push(ctx, u, "message_mention", title, m.content, { ...from, ...where });
    }
  });

  (ctx.friendEvents ??= []).push((kind, r) => {
    const [to, fromId, type] = kind === "request" ? [r.to, r.from, "friend_request"] : [r.from, r.to, "friend_accepted"];
    if (!ctx.pushAllowed(to, { kind: "friend" })) return;
    const sender = userOf(fromId);
    const name = sender?.displayName || sender?.username || "Someone";
    const body = kind === "request" ? `${name} sent you a friend request` : `${name} accepted your friend request`;
    push(ctx, to, type, name, body, { senderId: fromId, senderAvatar: sender?.avatarUrl || "" });
  });

  if (ctx.live) {
    const demo = ctx.world.users.find((u) => u.email === DEMO.email);
    let turn = 0;
    const timer = setInterval(() => {
      if (!demo || !ctx.postMessage) return;
      const friends = socialState(ctx)
        .friendships.filter((f) => f.a === demo.id || f.b === demo.id)
        .map((f) => userOf(f.a === demo.id ? f.b : f.a))
        .filter(Boolean);
      if (!friends.length) return;
      const from = friends[turn % friends.length];
      const line = LIVE_LINES[turn % LIVE_LINES.length];
      turn += 1;
      ctx.postMessage(from, { isDirect: true, receiverId: demo.id, content: line });
    }, LIVE_EVERY_MS);
    timer.unref?.();
    console.log(`the demo account's friends send it a direct message every ${LIVE_EVERY_MS / 1000} seconds (a sound and a desktop notification while the window is in the background)`);
  }
}

export function control(ctx) {
  return {
    // { to, type, title?, body?, data? }: one push as the platform would send it.
    "POST /pushes/send": (body) => {
      push(ctx, String(body?.to ?? ""), String(body?.type ?? "dm_message"), body?.title ?? "Corvel", String(body?.body ?? ""), body?.data && typeof body.data === "object" ? body.data : {});
      return { ok: true };
    },
    // { to? }: the pushes sent so far, to one user or all.
    "POST /pushes/log": (body) => ({ pushes: (ctx.model.pushLog ?? []).filter((p) => !body?.to || p.to === body.to) }),
  };
}
