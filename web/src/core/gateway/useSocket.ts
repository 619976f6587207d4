// Connects the gateway when a session becomes active and disconnects when it ends.
import { useEffect, useRef, useState } from "react";
import { useSignedInUserId } from "./sessionAdapter";
import { socketService } from "./socketService";

const SAMPLE_MS = 1000;

export function useSocket(): { isConnected: boolean; refresh: () => boolean } {
  const userId = useSignedInUserId();
  const previous = useRef<string | null>(null);
  const [isConnected, setConnected] = useState(socketService.connected);

  useEffect(() => {
    const before = previous.current;
    previous.current = userId;
    if (userId === before) return;
    if (userId) socketService.connect(userId);
    else socketService.disconnect();
  }, [userId]);

  useEffect(() => {
    if (!userId) return;
    const id = setInterval(() => setConnected(socketService.connected), SAMPLE_MS);
    return () => clearInterval(id);
  }, [userId]);

  return { isConnected, refresh: () => socketService.refresh() };
}
