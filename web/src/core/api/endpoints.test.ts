import { describe, expect, it } from "vitest";
import API_DEFAULT, { API_BACKEND, API_ENDPOINTS, backendPath } from "./endpoints";
import { ApiError } from "./apiError";

const B = "https://api.corvel.app";
type Fn = (...a: string[]) => string;

describe("endpoint table", () => {
  it("has 271 keys on the active backend, also as the default export", () => {
    expect(API_BACKEND).toBe(B);
    expect(Object.keys(API_ENDPOINTS)).toHaveLength(271);
    expect(API_DEFAULT).toBe(API_ENDPOINTS);
    for (const [key, v] of Object.entries(API_ENDPOINTS)) {
      const url = typeof v === "function" ? (v as Fn)("a", "b", "c") : v;
      expect(url.startsWith(B), key).toBe(true);
      expect(url, key).not.toMatch(/[{}]|undefined/);
    }
  });

  it.each([
    ["BASE_URL", [], B],
    ["SEND_MESSAGE", [], `${B}/send_message`],
    ["USER_PROFILE", [], `${B}/get_profile`],
    ["AUTH_REFRESH", [], `${B}/api/auth/refresh`],
    ["AUTH_SESSION", ["s1"], `${B}/api/auth/sessions/s1`],
    ["AUTH_DELETE_ACCOUNT", [], `${B}/api/users/me/delete`],
    ["USER_BIRTH_YEAR", [], `${B}/api/users/@me/birth-year`],
    ["USER_SERVER_FULL_DATA", ["s1"], `${B}/user/server/s1/full-data`],
    ["UPDATE_MEMBER_NICKNAME", ["s1", "u1"], `${B}/api/servers/s1/members/u1/nickname`],
    ["SERVER_MEMBERS_CACHED", [], `${B}/api/servers`],
    ["SERVER_SCREENING_BULK_STATUS", [], `${B}/api/servers/screening/bulk-status`],
    ["MESSAGE_FORWARD", ["c1", "m1"], `${B}/api/channels/c1/messages/m1/forward`],
    ["DM_DELETE_CONVERSATION", ["u1"], `${B}/api/dm/u1/conversation`],
    ["UPDATE_FRIEND_NICKNAME", ["u1"], `${B}/friends/u1/nickname`],
    ["CALENDAR_RSVP", ["e1"], `${B}/calendar/e1/rsvp`],
    ["TASK_VALUE", ["t1", "p1"], `${B}/api/v2/tasks/t1/values/p1`],
    ["CALLS_V2_PARTICIPANT_STATUS", ["k1"], `${B}/api/calls-v2/k1/participant-status`],
    ["CALLS_V2_DM_HISTORY", ["u1"], `${B}/api/calls-v2/dm/history/u1`],
    ["SERVER_ROLES", [], `${B}/servers`],
    ["NOTIFICATIONS_CHANNEL_MUTE", ["c1"], `${B}/api/notifications/channel/c1/mute`],
    ["WEB_PUSH_UNSUBSCRIBE", ["x"], `${B}/api/push/subscribe/x`],
    ["BOTS_SERVER_LIST", [], `${B}/v1/bots`],
    ["OAUTH2_CLIENT_BY_ID", ["cl"], `${B}/oauth2/clients/cl`],
    ["FILES_UPLOAD_CHANNEL", ["s1", "c1"], `${B}/files/upload/channel/s1/c1`],
    ["UPLOAD_SERVER_TAG_ICON", ["s1", "t1"], `${B}/files/upload/server-tag-icon/s1/t1`],
    ["THEMES_VOTE_STATUS", ["th"], `${B}/api/themes/th/vote-status`],
    ["LANGUAGE_PACKS_CATALOG", ["p"], `${B}/api/language-packs/browse/p/catalog`],
    ["LANGUAGE_PACKS_CATALOG_OWNER", ["p"], `${B}/api/language-packs/p/catalog`],
    ["GIPHY_STICKERS_SEARCH", [], `${B}/api/stickers/giphy/search`],
    ["DISCOVER_SERVERS", [], `${B}/discover/servers`],
  ])("%s", (key, args, url) => {
    const v = API_ENDPOINTS[key as keyof typeof API_ENDPOINTS];
    expect(typeof v === "function" ? (v as Fn)(...args) : v).toBe(url);
  });

  it("encodes every parameter once, the emoji included", () => {
    expect(API_ENDPOINTS.REACTION_CLEAR_EMOJI("c1", "m1", "👍🏽")).toBe(
      `${B}/api/channels/c1/messages/m1/reactions/${encodeURIComponent("👍🏽")}`,
    );
    expect(API_ENDPOINTS.REACTION_CLEAR_EMOJI("c1", "m1", "%25")).toBe(`${B}/api/channels/c1/messages/m1/reactions/%2525`);
    expect(API_ENDPOINTS.SERVER_TAG("a/b", "c?d#e")).toBe(`${B}/api/servers/a%2Fb/tags/c%3Fd%23e`);
  });

  it("keeps the slashes of a file key but encodes each part", () => {
    expect(API_ENDPOINTS.FILES_SIGN("avatars/u 1/pic.png")).toBe(`${B}/files/sign/avatars/u%201/pic.png`);
  });

  it.each([[""], ["."], [".."]])("refuses the parameter %j before any request", (bad) => {
    expect(() => API_ENDPOINTS.SERVER_TAGS(bad)).toThrow(ApiError);
    expect(() => API_ENDPOINTS.FILES_SIGN(`a/${bad}/b`)).toThrow(ApiError);
    expect(() => backendPath("api", "threads", bad)).toThrow(ApiError);
  });

  it("builds keyless paths from the backend base", () => {
    expect(backendPath("api", "threads", "t/1", "messages")).toBe(`${B}/api/threads/t%2F1/messages`);
  });
});
