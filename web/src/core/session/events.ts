// The session's processors: the server revoking this session or signing the user out.
import type { OwnerProcessors } from "../gateway/routingTable";
import { processForceLogout, processSessionRevoked } from "./revocation";

export const sessionProcessors: OwnerProcessors = {
  users: { SESSION_REVOKED: processSessionRevoked },
  forceLogout: { FORCE_LOGOUT: processForceLogout },
};
