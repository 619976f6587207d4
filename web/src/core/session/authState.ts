// The session store every feature reads: who is signed in and the current access token.
// The access token lives here only, never in storage.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import type { SessionUser } from "./tokens";

export type AuthStateFields = {
  user: SessionUser | null;
  isAuthenticated: boolean;
  isLoading: boolean;
  error: string | null;
  jwt: string | null;
  emailVerified: boolean;
  featureTourPending: boolean;
  needsBirthYear: boolean;
  _isInitializing: boolean;
  userCache: Map<string, Record<string, unknown>>;
  userCacheExpiry: Map<string, number>;
  _lastCacheCleanup: number;
};

export function initialAuthFields(): AuthStateFields {
  return {
    user: null,
    isAuthenticated: false,
    isLoading: true,
    error: null,
    jwt: null,
    emailVerified: true,
    featureTourPending: false,
    needsBirthYear: false,
    _isInitializing: false,
    userCache: new Map(),
    userCacheExpiry: new Map(),
    _lastCacheCleanup: 0,
  };
}

export const authState = createStore<AuthStateFields>()(() => initialAuthFields());

export function useAuthState<T>(selector: (s: AuthStateFields) => T): T {
  return useStore(authState, selector);
}
