// Processors for friends and direct conversations. Filled in by their owner.
import type { OwnerProcessors } from "../core/gateway/routingTable";

export const friendProcessors: OwnerProcessors = {};
