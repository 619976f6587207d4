// The few things the gateway needs of the session, in one place: the token of the moment,
// the single-flight refresh and the signed-in user.
import { authState, useAuthState } from "../session/authState";
import { refreshAccessToken } from "../session/refresh";

type Fields = ReturnType<typeof authState.getState>;
const userIdOf = (s: Fields): string | null => (s.isAuthenticated && s.user ? s.user.id : null);

export const gatewaySession = {
  token: (): string | null => authState.getState().jwt,
  refresh: (): Promise<string | null> => refreshAccessToken(),
  userId: (): string | null => userIdOf(authState.getState()),
  /** Calls `fn` with the signed-in user's id (or null) whenever it changes. */
  onUserChange(fn: (userId: string | null) => void): () => void {
    let last = userIdOf(authState.getState());
    return authState.subscribe((s) => {
      const next = userIdOf(s);
      if (next !== last) {
        last = next;
        fn(next);
      }
    });
  },
};

export function useSignedInUserId(): string | null {
  return useAuthState(userIdOf);
}
