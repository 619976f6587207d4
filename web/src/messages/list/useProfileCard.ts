// Where the profile card of a clicked avatar, name or mention opens.
import { useCallback } from "react";

export function useProfileCard(_serverId: string | null): { openProfileCard: (userId: string, anchor?: Element | null) => void } {
  const openProfileCard = useCallback((_userId: string, _anchor?: Element | null) => {}, []);
  return { openProfileCard };
}
