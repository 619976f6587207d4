// The signed-in user's own record, their primary tag, and notes saved elsewhere.
import { authState } from "../core/session/authState";
import { updateUserProfile } from "../core/session/authActions";
import { invalidateProfile } from "./userProfileCache";
import { updateNoteFromEvent } from "./userNoteState";

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === "object" && !Array.isArray(v);
const ownId = () => authState.getState().user?.id ?? null;

export function processUserUpdate(payload: unknown): void {
  if (!isObject(payload)) return;
  const id = payload.id ?? payload.userId;
  if (typeof id !== "string" || !id || id !== ownId()) return;
  const { _seq, id: _id, userId: _userId, $id: _dollar, ...fields } = payload;
  updateUserProfile(fields);
}

export function processPrimaryTagUpdate(payload: unknown): void {
  if (!isObject(payload) || typeof payload.userId !== "string" || !payload.userId) return;
  if (payload.userId === ownId()) updateUserProfile({ primaryTag: payload.primaryTag ?? null });
  invalidateProfile(payload.userId);
}

export function processNoteUpdate(payload: unknown): void {
  if (!isObject(payload)) return;
  const id = payload.id ?? payload.user_id;
  if (typeof id !== "string" || !id) return;
  updateNoteFromEvent(id, typeof payload.note === "string" ? payload.note : null);
}
