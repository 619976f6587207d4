// Public cards of servers, for readers who are not members (a forwarded message's header).
import { serverRecord } from "./servers.mjs";

export function register(ctx) {
  ctx.app.get("/api/servers/:serverId/public", ({ params }) => {
    const server = serverRecord(ctx, params.serverId);
    if (!server || server.type !== "public") return { status: 404, body: { success: false, message: "Server not found" } };
    return {
      id: server.id,
      name: server.name,
      icon: server.icon,
      summary: server.description,
      description: server.description,
      memberCount: server.members.length,
    };
  });
}
