// Processors for presence, users and members. Filled in by their owner.
import type { OwnerProcessors } from "../core/gateway/routingTable";

export const presenceProcessors: OwnerProcessors = {};
