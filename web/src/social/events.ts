// The social area's processors, by the owners of the routing table.
import type { OwnerProcessors } from "../core/gateway/routingTable";
import { friendProcessors } from "./friendEvents";
import { presenceProcessors } from "./presenceEvents";

export const socialProcessors: OwnerProcessors = { ...presenceProcessors, ...friendProcessors };
