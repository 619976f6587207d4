// The permission set and its rules. A set is a 48-bit mask held as a plain number; every
// combine goes through BigInt, since `|` and `&` on numbers cut it to 32 bits and the
// task, thread, event and moderation bits live above that.
import { createLogger } from "../core/logger";

const log = createLogger("Permissions");

export type PermissionSet = number;

const bit = (n: number): number => 2 ** n;

export const PERMISSIONS = {
  VIEW_CHANNELS: bit(0),
  MANAGE_CHANNELS: bit(1),
  MANAGE_ROLES: bit(2),
  MANAGE_SERVER: bit(3),
  CREATE_INVITE: bit(4),
  KICK_MEMBERS: bit(5),
  BAN_MEMBERS: bit(6),
  ADMINISTRATOR: bit(7),
  SEND_MESSAGES: bit(8),
  READ_MESSAGE_HISTORY: bit(9),
  MENTION_EVERYONE: bit(10),
  USE_EXTERNAL_EMOJIS: bit(11),
  ADD_REACTIONS: bit(12),
  ATTACH_FILES: bit(13),
  EMBED_LINKS: bit(14),
  MANAGE_MESSAGES: bit(15),
  CONNECT: bit(16),
  SPEAK: bit(17),
  MUTE_MEMBERS: bit(18),
  DEAFEN_MEMBERS: bit(19),
  MOVE_MEMBERS: bit(20),
  USE_VOICE_ACTIVITY: bit(21),
  PRIORITY_SPEAKER: bit(22),
  USE_CAMERA: bit(24),
  SCREEN_SHARE: bit(25),
  READ_TASKS: bit(31),
  CREATE_TASKS: bit(32),
  MANAGE_TASKS: bit(33),
  READ_THREADS: bit(34),
  CREATE_THREADS: bit(35),
  MANAGE_THREADS: bit(36),
  READ_EVENTS: bit(37),
  CREATE_EVENTS: bit(38),
  MANAGE_EVENTS: bit(39),
  BYPASS_SLOWMODE: bit(40),
  MODERATE_MEMBERS: bit(41),
  VIEW_AUDIT_LOG: bit(42),
  MANAGE_WEBHOOKS: bit(43),
  MANAGE_EXPRESSIONS: bit(44),
  MANAGE_NICKNAMES: bit(45),
  CHANGE_NICKNAME: bit(46),
  PIN_MESSAGES: bit(47),
} as const;

export type PermissionKey = keyof typeof PERMISSIONS;
export type PermissionInput = PermissionKey | PermissionSet | bigint;

export const PERMISSION_NAMES: Readonly<Record<PermissionKey, string>> = {
  VIEW_CHANNELS: "View Channels",
  MANAGE_CHANNELS: "Manage Channels",
  MANAGE_ROLES: "Manage Roles",
  MANAGE_SERVER: "Manage Server",
  CREATE_INVITE: "Create Invite",
  KICK_MEMBERS: "Kick Members",
  BAN_MEMBERS: "Ban Members",
  ADMINISTRATOR: "Administrator",
  SEND_MESSAGES: "Send Messages",
  READ_MESSAGE_HISTORY: "Read Message History",
  MENTION_EVERYONE: "Mention @everyone and @here",
  USE_EXTERNAL_EMOJIS: "Use External Emojis",
  ADD_REACTIONS: "Add Reactions",
  ATTACH_FILES: "Attach Files",
  EMBED_LINKS: "Embed Links",
  MANAGE_MESSAGES: "Manage Messages",
  CONNECT: "Connect to Voice",
  SPEAK: "Speak",
  MUTE_MEMBERS: "Mute Members",
  DEAFEN_MEMBERS: "Deafen Members",
  MOVE_MEMBERS: "Move Members",
  USE_VOICE_ACTIVITY: "Use Voice Activity",
  PRIORITY_SPEAKER: "Priority Speaker",
  USE_CAMERA: "Use Camera",
  SCREEN_SHARE: "Screen Share",
  READ_TASKS: "View Tasks",
  CREATE_TASKS: "Create Tasks",
  MANAGE_TASKS: "Manage Tasks",
  READ_THREADS: "View Threads",
  CREATE_THREADS: "Create Threads",
  MANAGE_THREADS: "Manage Threads",
  READ_EVENTS: "View Calendar Events",
  CREATE_EVENTS: "Create Calendar Events",
  MANAGE_EVENTS: "Manage Calendar Events",
  BYPASS_SLOWMODE: "Bypass Slowmode",
  MODERATE_MEMBERS: "Timeout Members",
  VIEW_AUDIT_LOG: "View Audit Log",
  MANAGE_WEBHOOKS: "Manage Webhooks",
  MANAGE_EXPRESSIONS: "Manage Emoji & Stickers",
  MANAGE_NICKNAMES: "Manage Nicknames",
  CHANGE_NICKNAME: "Change Nickname",
  PIN_MESSAGES: "Pin Messages",
};

const MASK = (1n << 48n) - 1n;
export const ALL_PERMISSIONS: PermissionSet = Number(MASK);

/**
 * A permission value as BigInt. Anything BigInt cannot take exactly (absent, null, a
 * fraction, stray text, a negative) is no bits: one bad role must not throw away every
 * other right the seed holds.
 */
export function toBits(value: unknown): bigint {
  if (typeof value === "bigint") return value >= 0n ? value & MASK : 0n;
  if (typeof value === "number" && Number.isSafeInteger(value) && value >= 0) return BigInt(value) & MASK;
  if (typeof value === "string" && /^\s*\d+\s*$/.test(value)) return BigInt(value.trim()) & MASK;
  if (value !== 0) log.warn("Ignoring a permission value that is not a whole number:", value);
  return 0n;
}

function bitsOf(p: PermissionInput): bigint {
  return typeof p === "string" && p in PERMISSIONS ? BigInt(PERMISSIONS[p]) : toBits(p);
}

export const bOr = (a: PermissionInput, b: PermissionInput): PermissionSet => Number(bitsOf(a) | bitsOf(b));
export const bAnd = (a: PermissionInput, b: PermissionInput): PermissionSet => Number(bitsOf(a) & bitsOf(b));
export const bAndNot = (a: PermissionInput, b: PermissionInput): PermissionSet => Number(bitsOf(a) & ~bitsOf(b) & MASK);
/** Every bit of `b` is in `a`. */
export const bHas = (a: PermissionInput, b: PermissionInput): boolean => {
  const want = bitsOf(b);
  return (bitsOf(a) & want) === want;
};

/** The union of the listed keys or sets. */
export function combine(list: readonly PermissionInput[]): PermissionSet {
  let out = 0n;
  for (const p of list) out |= bitsOf(p);
  return Number(out);
}

export const DEFAULT_EVERYONE_PERMS: PermissionSet = combine([
  "VIEW_CHANNELS",
  "SEND_MESSAGES",
  "READ_MESSAGE_HISTORY",
  "ADD_REACTIONS",
  "ATTACH_FILES",
  "EMBED_LINKS",
  "CONNECT",
  "SPEAK",
  "USE_VOICE_ACTIVITY",
  "USE_CAMERA",
  "SCREEN_SHARE",
  "READ_TASKS",
  "READ_THREADS",
  "READ_EVENTS",
  "CHANGE_NICKNAME",
]);

export const ROLE_EDITOR_SECTIONS = [
  {
    id: "general",
    name: "General",
    permissions: ["VIEW_CHANNELS", "MANAGE_CHANNELS", "MANAGE_ROLES", "MANAGE_EXPRESSIONS", "VIEW_AUDIT_LOG", "MANAGE_WEBHOOKS", "MANAGE_SERVER"],
  },
  { id: "membership", name: "Membership", permissions: ["CHANGE_NICKNAME", "MANAGE_NICKNAMES", "KICK_MEMBERS", "BAN_MEMBERS", "MODERATE_MEMBERS"] },
  {
    id: "text",
    name: "Text",
    permissions: [
      "SEND_MESSAGES",
      "READ_MESSAGE_HISTORY",
      "ATTACH_FILES",
      "EMBED_LINKS",
      "ADD_REACTIONS",
      "MENTION_EVERYONE",
      "MANAGE_MESSAGES",
      "PIN_MESSAGES",
      "BYPASS_SLOWMODE",
    ],
  },
  {
    id: "voice",
    name: "Voice",
    permissions: ["CONNECT", "SPEAK", "USE_CAMERA", "SCREEN_SHARE", "USE_VOICE_ACTIVITY", "MUTE_MEMBERS", "DEAFEN_MEMBERS", "MOVE_MEMBERS"],
  },
  { id: "features", name: "Threads, Tasks & Events", permissions: ["CREATE_THREADS", "CREATE_TASKS", "CREATE_EVENTS"] },
  { id: "advanced", name: "Advanced", permissions: ["ADMINISTRATOR"] },
] as const satisfies readonly { id: string; name: string; permissions: readonly PermissionKey[] }[];

export const PERMISSION_CATEGORIES = ROLE_EDITOR_SECTIONS.map(({ name, permissions }) => ({ name, permissions }));
export const ROLE_EDITOR_PERMISSION_KEYS: readonly PermissionKey[] = ROLE_EDITOR_SECTIONS.flatMap((s) => s.permissions);
export const EDITOR_MANAGED_PERMISSIONS: PermissionSet = combine(ROLE_EDITOR_PERMISSION_KEYS);

// --- Tests on a set ---

const IMPLIED_BY_MANAGE_CHANNELS = combine([
  "MANAGE_MESSAGES",
  "PIN_MESSAGES",
  "CREATE_TASKS",
  "MANAGE_TASKS",
  "MANAGE_EVENTS",
  "MANAGE_THREADS",
  "MOVE_MEMBERS",
  "CREATE_EVENTS",
]);
const READ_AS_VIEW = combine(["READ_TASKS", "READ_EVENTS", "READ_THREADS"]);
const MANAGE_AS_CHANNELS = combine(["MANAGE_TASKS", "MANAGE_EVENTS", "MANAGE_THREADS"]);

const SINGLE_BITS = new Set<number>(Object.values(PERMISSIONS));
const singles = (mask: PermissionSet) => new Set([...SINGLE_BITS].filter((b) => bHas(mask, b)));
const IMPLIED_SINGLES = singles(IMPLIED_BY_MANAGE_CHANNELS);
const READ_SINGLES = singles(READ_AS_VIEW);
const MANAGE_SINGLES = singles(MANAGE_AS_CHANNELS);
// One bit of a set below 2^53 by arithmetic: exact, and far cheaper than BigInt for the
// lookups screens make on every render.
const testBit = (set: number, single: number) => Math.floor(set / single) % 2 === 1;

function singleTest(have: number, p: number): boolean {
  if (testBit(have, PERMISSIONS.ADMINISTRATOR)) return true;
  if (IMPLIED_SINGLES.has(p) && testBit(have, PERMISSIONS.MANAGE_CHANNELS)) return true;
  if (READ_SINGLES.has(p)) return testBit(have, PERMISSIONS.VIEW_CHANNELS);
  if (MANAGE_SINGLES.has(p)) return testBit(have, PERMISSIONS.MANAGE_CHANNELS);
  return testBit(have, p);
}

const ASSIGNED = BigInt(combine(Object.values(PERMISSIONS)));

export function hasPermission(set: PermissionInput, permission: PermissionInput): boolean {
  const p = typeof permission === "string" && permission in PERMISSIONS ? PERMISSIONS[permission as PermissionKey] : permission;
  if (typeof set === "number" && Number.isSafeInteger(set) && set >= 0 && set <= ALL_PERMISSIONS && typeof p === "number" && SINGLE_BITS.has(p)) {
    return singleTest(set, p);
  }
  const have = bitsOf(set);
  const want = bitsOf(permission) & ASSIGNED;
  // Asking for nothing, or for a right that does not exist, is a caller's mistake: never a yes.
  if (want === 0n) {
    log.warn("Permission test without a known permission:", permission);
    return false;
  }
  if (have & BigInt(PERMISSIONS.ADMINISTRATOR)) return true;
  if (want !== 0n && (want & (want - 1n)) === 0n) return singleTest(Number(have), Number(want));
  return (have & want) === want;
}

export const hasAnyPermission = (set: PermissionInput, list: readonly PermissionInput[]): boolean =>
  list.some((p) => hasPermission(set, p));
export const hasAllPermissions = (set: PermissionInput, list: readonly PermissionInput[]): boolean =>
  list.every((p) => hasPermission(set, p));

// --- Seeds ---

export type Role = {
  id: string;
  name?: string;
  color?: string;
  position?: number;
  permissions?: unknown;
  hoist?: boolean;
  mentionable?: boolean;
  is_default?: boolean;
  isDefault?: boolean;
  is_system?: boolean;
  member_count?: number;
  memberCount?: number;
};

export type Overwrite = { type: string; targetId: string; allow?: unknown; deny?: unknown };

export type PermissionSeed = {
  ownerId: string;
  additionalAdmins: string[];
  roles: Role[];
  myRoleIds: string[];
  channelOverwrites: Record<string, Overwrite[]>;
};

export const EVERYONE = "@everyone";

/** A seed from whatever arrived: missing parts are an empty owner, empty lists and an empty map. */
export function normaliseSeed(raw: unknown): PermissionSeed {
  const r = (raw && typeof raw === "object" ? raw : {}) as Partial<Record<keyof PermissionSeed, unknown>>;
  const list = <T>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);
  return {
    ownerId: typeof r.ownerId === "string" ? r.ownerId : "",
    additionalAdmins: list<string>(r.additionalAdmins),
    roles: list<Role>(r.roles),
    myRoleIds: list<string>(r.myRoleIds),
    channelOverwrites: readOverwriteMap(r.channelOverwrites),
  };
}

/** A channel → overwrites map with every list read by `readOverwrites`; anything else is an empty map. */
export function readOverwriteMap(map: unknown): Record<string, Overwrite[]> {
  if (!map || typeof map !== "object" || Array.isArray(map)) return {};
  const out: Record<string, Overwrite[]> = {};
  for (const [channelId, list] of Object.entries(map)) out[channelId] = readOverwrites(list);
  return out;
}

// Role lookups are built once per role list: a seed is asked for hundreds of channels.
const roleIndex = new WeakMap<readonly Role[], Map<string, bigint>>();
function rolesById(roles: readonly Role[]): Map<string, bigint> {
  let index = roleIndex.get(roles);
  if (!index) {
    index = new Map();
    for (const role of roles) if (role && typeof role.id === "string") index.set(role.id, toBits(role.permissions));
    roleIndex.set(roles, index);
  }
  return index;
}

function debug(...args: unknown[]): void {
  if ((globalThis as { __PERM_DEBUG__?: unknown }).__PERM_DEBUG__) console.log("[PERM]", ...args);
}

export function applyChannelOverwrites(
  base: PermissionInput,
  userId: string,
  roleIds: readonly string[],
  given: readonly Overwrite[],
): PermissionSet {
  const overwrites = given.filter(isOverwrite);
  let set = bitsOf(base);
  const everyone = overwrites.find((o) => o.type === "role" && o.targetId === EVERYONE);
  if (everyone) {
    set = (set & ~toBits(everyone.deny)) | toBits(everyone.allow);
    debug("@everyone overwrite", everyone, "→", Number(set));
  }
  let allow = 0n;
  let deny = 0n;
  for (const o of overwrites) {
    if (o.type !== "role" || o.targetId === EVERYONE || !roleIds.includes(o.targetId)) continue;
    allow |= toBits(o.allow);
    deny |= toBits(o.deny);
  }
  set = ((set & ~deny) | allow) & MASK;
  debug("role overwrites allow", Number(allow), "deny", Number(deny), "→", Number(set));
  const member = overwrites.find((o) => (o.type === "user" || o.type === "member") && o.targetId === userId);
  if (member) {
    set = (set & ~toBits(member.deny)) | toBits(member.allow);
    debug("member overwrite", member, "→", Number(set));
  }
  return Number(set & MASK);
}

export function computePermissions(seed: PermissionSeed, userId: string, channelId?: string | null): PermissionSet {
  if (userId && userId === seed.ownerId) {
    debug("owner", userId);
    return ALL_PERMISSIONS;
  }
  const roleIds = seed.myRoleIds.includes(EVERYONE) ? seed.myRoleIds : [...seed.myRoleIds, EVERYONE];
  const roles = rolesById(seed.roles);
  let base = 0n;
  for (const id of roleIds) {
    const bits = roles.get(id);
    if (bits !== undefined) base |= bits;
    else if (id === EVERYONE) base |= BigInt(DEFAULT_EVERYONE_PERMS);
    else debug("no role row for", id);
  }
  debug("base set of", userId, "=", Number(base));
  if (seed.additionalAdmins.includes(userId)) return ALL_PERMISSIONS;
  if (base & BigInt(PERMISSIONS.ADMINISTRATOR)) return ALL_PERMISSIONS;
  if (!channelId) return Number(base);
  const overwrites = seed.channelOverwrites[channelId];
  if (!Array.isArray(overwrites) || overwrites.length === 0) return Number(base);
  return applyChannelOverwrites(Number(base), userId, roleIds, overwrites);
}

/** Whether `userId` may moderate the target: strictly higher role, with owner and admins above all. */
export function outranks(seed: PermissionSeed | null | undefined, userId: string | null, targetUserId: string, targetRoleIds: readonly string[]): boolean {
  if (!seed || !userId || targetUserId === userId) return true;
  if (targetUserId === seed.ownerId) return false;
  if (userId === seed.ownerId) return true;
  if (seed.additionalAdmins.includes(targetUserId)) return false;
  if (seed.additionalAdmins.includes(userId)) return true;
  const positions = new Map<string, number>();
  for (const r of seed.roles) if (!isDefaultRole(r)) positions.set(r.id, r.position ?? 0);
  const highest = (ids: readonly string[]) => ids.reduce((top, id) => Math.max(top, positions.get(id) ?? -1), -1);
  return highest(seed.myRoleIds) > highest(targetRoleIds);
}

export type ModerationRights = { kick: boolean; ban: boolean; editNickname: boolean; manageRoles: boolean; timeout: boolean };

/** The member card's rights: plain bit tests of the server-level set, without hasPermission's implications. */
export function moderationRights(
  seed: PermissionSeed | null | undefined,
  userId: string | null,
  serverSet: PermissionInput,
  targetUserId: string,
  targetRoleIds: readonly string[],
): ModerationRights {
  const isOwner = !!seed && !!userId && userId === seed.ownerId;
  const isAdmin = !!seed && !!userId && seed.additionalAdmins.includes(userId);
  const raw = (key: PermissionKey) => isOwner || isAdmin || bHas(serverSet, "ADMINISTRATOR") || bHas(serverSet, key);
  const self = targetUserId === userId;
  const targetOwner = !!seed && targetUserId === seed.ownerId;
  const targetAdmin = !!seed && seed.additionalAdmins.includes(targetUserId);
  const ranked = outranks(seed, userId, targetUserId, targetRoleIds);
  const towardOther = !self && !targetOwner && (!targetAdmin || isOwner);
  return {
    kick: raw("KICK_MEMBERS") && towardOther && ranked,
    ban: raw("BAN_MEMBERS") && towardOther && ranked,
    editNickname: (self ? raw("CHANGE_NICKNAME") : raw("MANAGE_NICKNAMES")) && ranked,
    manageRoles: raw("MANAGE_ROLES"),
    timeout: raw("MODERATE_MEMBERS") && !self && !targetOwner && !targetAdmin && ranked,
  };
}

// --- Overwrite editor rows ---

export type PermissionRow = { key: PermissionKey; name: string; value: PermissionSet };

const row = (key: PermissionKey, name: string = PERMISSION_NAMES[key]): PermissionRow => ({ key, name, value: PERMISSIONS[key] });

const TEXT_ROWS = [
  row("SEND_MESSAGES"),
  row("READ_MESSAGE_HISTORY"),
  row("EMBED_LINKS"),
  row("ATTACH_FILES"),
  row("ADD_REACTIONS"),
  row("MENTION_EVERYONE", "Mention @everyone"),
  row("MANAGE_MESSAGES"),
  row("PIN_MESSAGES"),
];
const VOICE_ROWS = [
  row("CONNECT"),
  row("SPEAK"),
  row("USE_CAMERA"),
  row("SCREEN_SHARE"),
  row("MUTE_MEMBERS"),
  row("DEAFEN_MEMBERS"),
  row("MOVE_MEMBERS"),
];
const THREAD_ROWS = [row("CREATE_THREADS"), row("SEND_MESSAGES", "Reply to Posts"), row("EMBED_LINKS"), row("ATTACH_FILES"), row("ADD_REACTIONS")];
const TASK_ROWS = [row("CREATE_TASKS")];
const CALENDAR_ROWS = [row("CREATE_EVENTS")];
const OTHER_ROWS = (
  ["SEND_MESSAGES", "READ_MESSAGE_HISTORY", "EMBED_LINKS", "ATTACH_FILES", "ADD_REACTIONS", "CONNECT", "SPEAK", "USE_CAMERA", "SCREEN_SHARE", "CREATE_TASKS", "CREATE_EVENTS"] as const
).map((k) => row(k));
const COMMON_ROWS = [row("VIEW_CHANNELS", "View Channel"), row("MANAGE_CHANNELS", "Manage Channel")];

function typeRows(type: string): PermissionRow[] {
  switch (type) {
    case "text":
    case "text_channel":
      return TEXT_ROWS;
    case "video":
    case "voice_channel":
      return VOICE_ROWS;
    case "threads":
    case "thread_channel":
      return THREAD_ROWS;
    case "tasks":
    case "task":
    case "task_channel":
      return TASK_ROWS;
    case "calendar":
    case "event":
    case "events":
    case "calendar_channel":
      return CALENDAR_ROWS;
    case "category": {
      const seen = new Set<PermissionKey>();
      return [...TEXT_ROWS, ...VOICE_ROWS, ...THREAD_ROWS, ...TASK_ROWS, ...CALENDAR_ROWS].filter((r) => !seen.has(r.key) && seen.add(r.key));
    }
    default:
      return OTHER_ROWS;
  }
}

/** The rows the overwrite editor offers for a channel type. */
export function getChannelTypePermissions(type: string): PermissionRow[] {
  return [...COMMON_ROWS, ...typeRows(String(type ?? "").toLowerCase())].map((r) => ({ ...r }));
}

const SERVER_WIDE = combine(["VIEW_CHANNELS", "MANAGE_CHANNELS", "MANAGE_ROLES", "MANAGE_SERVER", "CREATE_INVITE", "KICK_MEMBERS", "BAN_MEMBERS", "ADMINISTRATOR"]);
const TEXT_BITS = combine([
  "SEND_MESSAGES",
  "READ_MESSAGE_HISTORY",
  "USE_EXTERNAL_EMOJIS",
  "ADD_REACTIONS",
  "ATTACH_FILES",
  "EMBED_LINKS",
  "MENTION_EVERYONE",
  "MANAGE_MESSAGES",
  "PIN_MESSAGES",
]);
const VOICE_BITS = combine(["CONNECT", "SPEAK", "MUTE_MEMBERS", "DEAFEN_MEMBERS", "MOVE_MEMBERS", "USE_VOICE_ACTIVITY", "PRIORITY_SPEAKER"]);
const SUPPORTED: Record<string, PermissionSet> = {
  text: TEXT_BITS,
  threads: combine(["READ_THREADS", "CREATE_THREADS", "MANAGE_THREADS", bAndNot(TEXT_BITS, "READ_MESSAGE_HISTORY")]),
  tasks: PERMISSIONS.CREATE_TASKS,
  calendar: PERMISSIONS.CREATE_EVENTS,
  voice: bOr(VOICE_BITS, TEXT_BITS),
  video: combine(["USE_CAMERA", "SCREEN_SHARE", VOICE_BITS, TEXT_BITS]),
};

export function channelSupportsPermission(channelType: string, permission: PermissionInput): boolean {
  return bHas(bOr(SERVER_WIDE, SUPPORTED[channelType] ?? 0), permission);
}

export type WireOverwrite = { target_id: string; target_type: "role" | "user"; allow: PermissionSet; deny: PermissionSet };

export function createPermissionOverride(
  targetId: string,
  targetType: "role" | "user",
  allowList: readonly PermissionInput[],
  denyList: readonly PermissionInput[],
): WireOverwrite {
  return { target_id: targetId, target_type: targetType, allow: combine(allowList), deny: combine(denyList) };
}

const targetOf = (o: Record<string, unknown>): unknown => o.targetId ?? o.target_id;
const isTarget = (v: unknown): v is string | number => (typeof v === "string" && v !== "") || (typeof v === "number" && Number.isFinite(v));

/** An entry a channel's rights can be read from: an object naming its target. */
function isOverwrite(o: unknown): o is Overwrite {
  return !!o && typeof o === "object" && !Array.isArray(o) && typeof (o as Overwrite).type === "string" && isTarget((o as Overwrite).targetId);
}

/**
 * Overwrites as a seed holds them, from either the seed form or the REST form. An entry that
 * is not an object or names no target is dropped: it would otherwise stop the whole server's
 * recompute.
 */
export function readOverwrites(list: unknown): Overwrite[] {
  if (!Array.isArray(list)) return [];
  return list
    .filter((o): o is Record<string, unknown> => !!o && typeof o === "object" && !Array.isArray(o) && isTarget(targetOf(o)))
    .map((o) => ({
      type: String(o.type ?? o.target_type ?? "role"),
      targetId: String(targetOf(o)),
      allow: o.allow ?? 0,
      deny: o.deny ?? 0,
    }));
}

// --- Roles ---

export function isDefaultRole(role: Role): boolean {
  return role.id === EVERYONE || role.is_default === true || role.isDefault === true;
}

export function isReorderableRole(role: Role): boolean {
  return !isDefaultRole(role) && role.id !== "server_owner" && role.id !== "additional_admin";
}

/** Display order: position descending (missing is 0), then name. */
export function sortRoles<R extends Role>(roles: readonly R[]): R[] {
  return [...roles].sort((a, b) => (b.position ?? 0) - (a.position ?? 0) || String(a.name ?? "").localeCompare(String(b.name ?? "")));
}

export type RolePosition = { roleId: string; position: number };

/** Positions after reordering the reorderable roles into `order` (display order, top first). */
function positionsFor(order: readonly Role[]): RolePosition[] {
  return order.map((r, i) => ({ roleId: r.id, position: order.length - i }));
}

function changed(order: readonly Role[]): RolePosition[] {
  const before = new Map(order.map((r) => [r.id, r.position ?? 0]));
  return positionsFor(order).filter((p) => before.get(p.roleId) !== p.position);
}

/** Swaps a role with its reorderable neighbour; the positions that change (none at the ends). */
export function planRoleMove(roles: readonly Role[], roleId: string, direction: "up" | "down"): RolePosition[] {
  const order = sortRoles(roles.filter(isReorderableRole));
  const i = order.findIndex((r) => r.id === roleId);
  const j = direction === "up" ? i - 1 : i + 1;
  if (i < 0 || j < 0 || j >= order.length) return [];
  [order[i], order[j]] = [order[j], order[i]];
  return changed(order);
}

/** Moves a role next to another reorderable one; the positions that change. */
export function planRoleMoveRelative(roles: readonly Role[], roleId: string, targetId: string, where: "before" | "after"): RolePosition[] {
  const order = sortRoles(roles.filter(isReorderableRole));
  const from = order.findIndex((r) => r.id === roleId);
  if (from < 0 || roleId === targetId || !order.some((r) => r.id === targetId)) return [];
  const [moved] = order.splice(from, 1);
  const at = order.findIndex((r) => r.id === targetId);
  order.splice(where === "before" ? at : at + 1, 0, moved);
  return changed(order);
}
