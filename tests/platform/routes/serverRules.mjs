// The platform's own reading of rights: who may do what in a server or channel. Written
// apart from the client's code on purpose, so the two check each other.

const BIT_NAMES = [
  "VIEW_CHANNELS", "MANAGE_CHANNELS", "MANAGE_ROLES", "MANAGE_SERVER", "CREATE_INVITE", "KICK_MEMBERS", "BAN_MEMBERS", "ADMINISTRATOR",
  "SEND_MESSAGES", "READ_MESSAGE_HISTORY", "MENTION_EVERYONE", "USE_EXTERNAL_EMOJIS", "ADD_REACTIONS", "ATTACH_FILES", "EMBED_LINKS", "MANAGE_MESSAGES",
  "CONNECT", "SPEAK", "MUTE_MEMBERS", "DEAFEN_MEMBERS", "MOVE_MEMBERS", "USE_VOICE_ACTIVITY", "PRIORITY_SPEAKER", null,
  "USE_CAMERA", "SCREEN_SHARE", null, null, null, null, null, "READ_TASKS",
  "CREATE_TASKS", "MANAGE_TASKS", "READ_THREADS", "CREATE_THREADS", "MANAGE_THREADS", "READ_EVENTS", "CREATE_EVENTS", "MANAGE_EVENTS",
  "BYPASS_SLOWMODE", "MODERATE_MEMBERS", "VIEW_AUDIT_LOG", "MANAGE_WEBHOOKS", "MANAGE_EXPRESSIONS", "MANAGE_NICKNAMES", "CHANGE_NICKNAME", "PIN_MESSAGES",
];

export const BIT = Object.fromEntries(BIT_NAMES.flatMap((name, i) => (name ? [[name, 1n << BigInt(i)]] : [])));
// The seeded world spells the view bit in the singular.
BIT.VIEW_CHANNEL = BIT.VIEW_CHANNELS;
export const ALL = (1n << 48n) - 1n;
export const EVERYONE = "@everyone";

/** A stored or sent permission value as BigInt: a decimal, a number, or a list of bit names. */
export function bits(value) {
  if (Array.isArray(value)) return value.reduce((acc, name) => acc | (BIT[name] ?? 0n), 0n);
  if (typeof value === "bigint") return value & ALL;
  if (typeof value === "number" && Number.isSafeInteger(value) && value >= 0) return BigInt(value) & ALL;
  if (typeof value === "string" && /^\d+$/.test(value)) return BigInt(value) & ALL;
  return 0n;
}

export const names = (...list) => list.reduce((acc, n) => acc | BIT[n], 0n);

export function isAdminOf(server, userId) {
  return server.ownerId === userId || server.admins.includes(userId);
}

/** The member's rights in the server, or in one of its channels. */
export function rightsOf(server, userId, channelId) {
  const member = server.members.find((m) => m.userId === userId);
  if (!member) return 0n;
  if (isAdminOf(server, userId)) return ALL;
  const roleIds = [EVERYONE, ...member.roleIds.filter((r) => r !== EVERYONE)];
  let set = 0n;
  for (const id of roleIds) {
    const role = server.roles.find((r) => r.id === id);
    if (role) set |= bits(role.permissions);
  }
  if (set & BIT.ADMINISTRATOR) return ALL;
  const channel = channelId && server.channels.find((c) => c.id === channelId);
  if (!channel || channel.overwrites.length === 0) return set;
  const everyone = channel.overwrites.find((o) => o.type === "role" && o.targetId === EVERYONE);
  if (everyone) set = (set & ~bits(everyone.deny)) | bits(everyone.allow);
  let allow = 0n;
  let deny = 0n;
  for (const o of channel.overwrites) {
    if (o.type === "role" && o.targetId !== EVERYONE && roleIds.includes(o.targetId)) {
      allow |= bits(o.allow);
      deny |= bits(o.deny);
    }
  }
  set = (set & ~deny) | allow;
  const own = channel.overwrites.find((o) => o.type !== "role" && o.targetId === userId);
  if (own) set = (set & ~bits(own.deny)) | bits(own.allow);
  return set & ALL;
}

// What managing channels brings with it, and the rights read through another bit: the same
// reading the client applies before it offers a control.
const WITH_MANAGE_CHANNELS = new Set(["MANAGE_MESSAGES", "PIN_MESSAGES", "CREATE_TASKS", "MANAGE_TASKS", "MANAGE_EVENTS", "MANAGE_THREADS", "MOVE_MEMBERS", "CREATE_EVENTS"]);
const READ_AS = { READ_TASKS: "VIEW_CHANNELS", READ_EVENTS: "VIEW_CHANNELS", READ_THREADS: "VIEW_CHANNELS", MANAGE_TASKS: "MANAGE_CHANNELS", MANAGE_EVENTS: "MANAGE_CHANNELS", MANAGE_THREADS: "MANAGE_CHANNELS" };

export function can(server, userId, name, channelId) {
  const set = rightsOf(server, userId, channelId);
  const holds = (n) => (set & BIT[n]) === BIT[n];
  if (!BIT[name]) return false;
  if (holds("ADMINISTRATOR")) return true;
  if (WITH_MANAGE_CHANNELS.has(name) && holds("MANAGE_CHANNELS")) return true;
  return holds(READ_AS[name] ?? name);
}

function topPosition(server, roleIds) {
  let top = -1;
  for (const id of roleIds) {
    const role = server.roles.find((r) => r.id === id && r.id !== EVERYONE);
    if (role && role.position > top) top = role.position;
  }
  return top;
}

/** Whether `actorId` may act on `targetId` by rank: owner above all, then the admins, then role order. */
export function outranks(server, actorId, targetId) {
  if (targetId === server.ownerId) return false;
  if (actorId === server.ownerId) return true;
  if (server.admins.includes(targetId)) return false;
  if (server.admins.includes(actorId)) return true;
  const roles = (id) => server.members.find((m) => m.userId === id)?.roleIds ?? [];
  return topPosition(server, roles(actorId)) > topPosition(server, roles(targetId));
}

/** Kick, ban and time-out: the right, never toward oneself, and only downward. */
export function mayModerate(server, actorId, targetId, right) {
  return actorId !== targetId && can(server, actorId, right) && outranks(server, actorId, targetId);
}
