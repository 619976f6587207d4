// Every server event the router knows, by owner, in the order the realtime start registers
// them. An event routed to two owners is listed under both, and the earlier owner's
// processor runs first. The processors come from the areas' events.ts; an event whose
// owner has none yet is dropped by the router.
import type { Processor } from "./eventRouter";

type Route = { readonly owner: string; readonly events: readonly string[] };

export const ROUTING_TABLE = [
  {
    owner: "messages",
    events: [
      "MESSAGE_CREATE",
      "MESSAGE_UPDATE",
      "MESSAGE_DELETE",
      "MESSAGE_DELETE_BULK",
      "MESSAGE_ACK",
      "MESSAGE_EMBEDS_UPDATE",
      "message:thread_attached",
      "MESSAGE_REACTION_ADD",
      "MESSAGE_REACTION_REMOVE",
      "MESSAGE_REACTION_REMOVE_ALL",
      "MESSAGE_REACTION_REMOVE_EMOJI",
      "SESSION_FULL_SYNC",
      "THREAD_POST_UPDATE",
      "THREAD_POST_DELETE",
    ],
  },
  {
    owner: "channels",
    events: [
      "CHANNEL_CREATE",
      "CHANNEL_UPDATE",
      "CHANNEL_DELETE",
      "CHANNEL_REORDER",
      "CHANNEL_PINS_UPDATE",
      "CHANNEL_MEMBER_MOVE",
      "CATEGORY_CREATE",
      "CATEGORY_UPDATE",
      "CATEGORY_DELETE",
      "CATEGORY_REORDER",
    ],
  },
  {
    owner: "servers",
    events: [
      "SERVER_READY",
      "SERVER_CREATE",
      "SERVER_UPDATE",
      "SERVER_DELETE",
      "SERVER_INVITE_CREATE",
      "SERVER_MEMBER_ADD",
      "SERVER_MEMBER_REMOVE",
      "SERVER_MEMBER_UPDATE",
      "SERVER_MEMBER_NICKNAME_UPDATE",
      "SERVER_MEMBER_SERVER_TAG_UPDATE",
      "SERVER_MEMBER_AVATAR_UPDATE",
      "SERVER_TAG_DEFINITION_CREATE",
      "SERVER_TAG_DEFINITION_UPDATE",
      "SERVER_TAG_DEFINITION_DELETE",
      "SERVER_MEMBER_KICK",
      "SERVER_MEMBER_BAN",
      "SERVER_MEMBER_MOVE",
      "SCREENING_APPROVED",
    ],
  },
  { owner: "tasks", events: ["TASK_CREATE", "TASK_UPDATE", "TASK_DELETE"] },
  {
    owner: "calendar",
    events: [
      "CALENDAR_EVENT_CREATE",
      "CALENDAR_EVENT_UPDATE",
      "CALENDAR_EVENT_DELETE",
      "CALENDAR_PARTICIPANT_JOIN",
      "CALENDAR_PARTICIPANT_ADD",
      "CALENDAR_PARTICIPANT_LEAVE",
      "CALENDAR_PARTICIPANT_REMOVE",
      "CALENDAR_RSVP_UPDATE",
    ],
  },
  {
    owner: "friends",
    events: [
      "DM_CONVERSATION_DELETE",
      "FRIEND_REQUEST_CREATE",
      "FRIEND_REQUEST_ACCEPT",
      "FRIEND_REQUEST_DECLINE",
      "FRIEND_ADD",
      "FRIEND_REMOVE",
    ],
  },
  {
    owner: "calls",
    events: [
      "CALL_STARTED",
      "CALL_ENDED",
      "CALL_PARTICIPANT_JOIN",
      "CALL_PARTICIPANT_LEAVE",
      "CALL_PARTICIPANT_UPDATE",
      "CALL_ANSWERED",
      "CALL_IGNORED",
      "CALL_USER_JOIN",
      "CALL_USER_LEAVE",
      "CALL_STATUS_UPDATE",
      "CALL_END",
      "CALL_CHANNEL_END",
      "CALL_PERMISSION_UPDATE",
    ],
  },
  {
    owner: "voice",
    events: [
      "VOICE_STATE_UPDATE",
      "VOICE_STATE_SYNC",
      "VOICE_CHANNEL_MOVE",
      "adminActionError",
      "CALL_CREATE",
      "CALL_UPDATE",
      "CALL_DELETE",
      "CALL_SYNC",
      "VOICE_SERVER_UPDATE",
      "VOICE_REGIONS",
      "VOICE_RECONNECT",
    ],
  },
  {
    owner: "lounge",
    events: ["LOUNGE_STATE", "LOUNGE_PRESENCE", "LOUNGE_PRESENCE_SYNC", "SOCKET_RECONNECTED"],
  },
  { owner: "permissions", events: ["PERMISSION_UPDATE"] },
  { owner: "ready", events: ["SESSION_READY", "SESSION_READY_FAILED"] },
  { owner: "presence", events: ["PRESENCE_UPDATE"] },
  { owner: "notifications", events: ["PUSH_NOTIFICATION", "NOTIFICATION_CREATE"] },
  { owner: "unread", events: ["UNREAD_COUNT_UPDATE", "UNREAD_COUNT_BATCH"] },
  { owner: "typing", events: ["TYPING_START", "TYPING_STOP", "DM_TYPING_START", "DM_TYPING_STOP"] },
  {
    owner: "threads",
    events: [
      "THREAD_POST_CREATE",
      "THREAD_POST_UPDATE",
      "THREAD_POST_DELETE",
      "THREAD_POST_FOLLOW_UPDATE",
      "THREAD_POST_READ_UPDATE",
      "THREAD_CATEGORY_CREATE",
      "THREAD_CATEGORY_UPDATE",
      "THREAD_CATEGORY_DELETE",
      "THREAD_CATEGORIES_REORDER",
    ],
  },
  {
    owner: "users",
    events: ["USER_UPDATE", "USER_PRIMARY_TAG_UPDATE", "USER_NOTE_UPDATE", "SESSION_REVOKED"],
  },
  { owner: "points", events: ["VODU_AWARD"] },
  {
    owner: "members",
    events: ["SERVER_MEMBERS_CHUNK", "MEMBER_LIST_UPDATE", "MEMBER_LIST_DATA", "PRESENCE_UPDATE", "SESSION_READY"],
  },
  { owner: "reconnect", events: ["SOCKET_RECONNECTED"] },
  { owner: "updates", events: ["app:update_started", "app:update_stopped", "app:update_completed"] },
  { owner: "forceLogout", events: ["FORCE_LOGOUT"] },
] as const satisfies readonly Route[];

export type Owner = (typeof ROUTING_TABLE)[number]["owner"];
export type EventOf<O extends Owner> = Extract<(typeof ROUTING_TABLE)[number], { owner: O }>["events"][number];

/** What an events.ts offers: processors of the owners it fills, for events those owners route. */
export type OwnerProcessors = { readonly [O in Owner]?: Readonly<Partial<Record<EventOf<O>, Processor>>> };

/** The routed event names, each once. */
export function routedEvents(): string[] {
  return [...new Set(ROUTING_TABLE.flatMap((r) => r.events))];
}
