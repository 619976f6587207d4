// Private notes the user keeps about other people; only their author sees them.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { apiFetch } from "../core/api/apiFetch";
import { API_BACKEND } from "../core/api/backends";
import { createLogger } from "../core/logger";

const log = createLogger("UserNotes");

export type NoteStateFields = { notes: Record<string, string> };

export const userNoteState = createStore<NoteStateFields>()(() => ({ notes: {} }));

export function useUserNote(userId: string | null | undefined): string {
  return useStore(userNoteState, (s) => (userId ? (s.notes[userId] ?? "") : ""));
}

/** Replaces the map with the session's `user_notes` object. */
export function loadNotes(map: unknown): void {
  const notes: Record<string, string> = {};
  if (map && typeof map === "object" && !Array.isArray(map)) {
    for (const [id, text] of Object.entries(map as Record<string, unknown>)) if (typeof text === "string" && text) notes[id] = text;
  }
  userNoteState.setState({ notes });
}

export function getUserNote(userId: string): string {
  return userNoteState.getState().notes[userId] ?? "";
}

function setEntry(userId: string, note: string | null): void {
  userNoteState.setState((s) => {
    const notes = { ...s.notes };
    if (note) notes[userId] = note;
    else delete notes[userId];
    return { notes };
  });
}

export async function saveUserNote(userId: string, text: string): Promise<void> {
  const note = text.trim() || null;
  try {
    await apiFetch(`${API_BACKEND}/api/users/notes/${encodeURIComponent(userId)}`, { method: "PUT", body: { note } });
  } catch (e) {
    log.error("Failed to save user note:", e);
    throw e;
  }
  setEntry(userId, note);
}

/** Another tab or device saved a note. */
export function updateNoteFromEvent(userId: string, note: string | null): void {
  if (!userId) return;
  setEntry(userId, typeof note === "string" && note ? note : null);
}

export function resetNotes(): void {
  userNoteState.setState({ notes: {} });
}
