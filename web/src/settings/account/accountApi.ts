// The REST calls behind the account form.
import { apiFetch } from "../../core/api/apiFetch";
import { API_BACKEND } from "../../core/api/backends";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { withQuery } from "../../core/api/paths";

type Obj = Record<string, unknown>;
const obj = (v: unknown): Obj | null => (v && typeof v === "object" && !Array.isArray(v) ? (v as Obj) : null);

export async function fetchBirth(): Promise<{ privateBirthday?: unknown; birthYear?: unknown } | null> {
  try {
    return obj(await apiFetch(API_ENDPOINTS.USER_BIRTH));
  } catch {
    return null;
  }
}

export async function fetchEmailVerified(userId: string): Promise<boolean | null> {
  const answer = obj(await apiFetch(withQuery(API_ENDPOINTS.USER_PROFILE, { userId })));
  const user = obj(answer?.user) ?? answer;
  const flag = user?.emailVerified ?? user?.email_verified;
  return typeof flag === "boolean" ? flag : null;
}

export type UploadKind = "avatar" | "banner" | "profile-effect";
const UPLOADS: Record<UploadKind, string> = {
  avatar: API_ENDPOINTS.FILES_UPLOAD_AVATAR,
  banner: API_ENDPOINTS.FILES_UPLOAD_BANNER,
  "profile-effect": API_ENDPOINTS.FILES_UPLOAD_PROFILE_EFFECT,
};

export async function uploadPicture(kind: UploadKind, file: File): Promise<string> {
  const form = new FormData();
  form.append("file", file);
  const answer = obj(await apiFetch(UPLOADS[kind], { method: "POST", body: form }));
  if (typeof answer?.url !== "string" || !answer.url) throw new Error("The upload answer has no address");
  return answer.url;
}

export async function saveProfile(body: Obj): Promise<Obj> {
  const answer = obj(await apiFetch(API_ENDPOINTS.USER_UPDATE_PROFILE, { method: "POST", body }));
  return obj(answer?.user) ?? {};
}

export function changeEmail(userId: string, newEmail: string, currentPassword: string): Promise<unknown> {
  return apiFetch(`${API_BACKEND}/user/change_email`, { method: "POST", body: { userId, newEmail, currentPassword } });
}

export function resendVerification(email: string): Promise<unknown> {
  return apiFetch(API_ENDPOINTS.AUTH_RESEND_VERIFICATION, { method: "POST", body: { email }, auth: false });
}

export function saveBirthYear(birthYear: number): Promise<unknown> {
  return apiFetch(API_ENDPOINTS.USER_BIRTH_YEAR, { method: "PUT", body: { birthYear } });
}

export type TagOffer = { serverId: string; tagId: string; name: string; serverName: string; icon?: string; color?: string };

export async function fetchTagOffers(): Promise<TagOffer[]> {
  const tags = obj(await apiFetch(API_ENDPOINTS.MY_PRIMARY_TAG_AVAILABLE))?.tags;
  if (!Array.isArray(tags)) return [];
  return tags
    .map(obj)
    .filter((t): t is Obj => !!t && typeof t.serverId === "string" && typeof t.tagId === "string")
    .map((t) => ({
      serverId: t.serverId as string,
      tagId: t.tagId as string,
      name: typeof t.name === "string" ? t.name : "",
      serverName: typeof t.serverName === "string" ? t.serverName : "",
      icon: typeof t.icon === "string" ? t.icon : undefined,
      color: typeof t.color === "string" ? t.color : undefined,
    }));
}

export async function wearTag(serverId: string, tagId: string): Promise<Obj | null> {
  const answer = await apiFetch(API_ENDPOINTS.MY_PRIMARY_TAG, {
    method: "PUT",
    body: JSON.stringify({ serverId, tagId }),
    headers: { "Content-Type": "application/json" },
  });
  return obj(obj(answer)?.tag);
}

export function removeTag(): Promise<unknown> {
  return apiFetch(API_ENDPOINTS.MY_PRIMARY_TAG, { method: "DELETE" });
}

export function setDecoration(decorationId: string | null): Promise<unknown> {
  return decorationId
    ? apiFetch(API_ENDPOINTS.MY_DECORATION, { method: "PUT", body: { decorationId } })
    : apiFetch(API_ENDPOINTS.MY_DECORATION, { method: "DELETE" });
}
