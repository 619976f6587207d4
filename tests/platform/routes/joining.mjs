// Public discovery and membership screening over the server model: the discovery list with
// its filters and pages, and the five screening calls (status, bulk status, accept, the
// pending list and approval). Joins themselves are the server routes'.
import { bearerUser, reviewGate, unauthorized } from "./auth.mjs";
import { deliverToUser } from "../gateway/realtime.mjs";
import { can } from "./serverRules.mjs";
import { allServers, serverRecord } from "./servers.mjs";

const refuse = (status, message) => ({ status, body: { success: false, message } });
const SORTS = new Set(["members", "newest", "oldest"]);

export function register(ctx) {
  const { app } = ctx;
  const worldOf = (id) => ctx.world.servers.find((s) => s.id === id);

  app.get("/discover/servers", ({ req, query }) => {
    const user = bearerUser(ctx, req);
    if (!user) return unauthorized;
    const gate = reviewGate(user);
    if (gate) return gate;
    const limit = Math.max(1, Math.min(Number(query.get("limit")) || 16, 50));
    const offset = Math.max(0, Math.floor(Number(query.get("offset")) || 0));
    const keyword = (query.get("keyword") ?? "").trim().toLowerCase();
    const tag = query.get("tag") || null;
    const category = query.get("category") || null;
    const sort = SORTS.has(query.get("sort")) ? query.get("sort") : "members";
    const cards = allServers(ctx)
      .filter((s) => s.type === "public")
      .map((s) => {
        const w = worldOf(s.id);
        return {
          id: s.id,
          name: s.name,
          description: s.description ?? "",
          icon: s.icon,
          memberCount: s.members.length + (w?.listedMembers ?? 0),
          tags: [...(w?.discoveryTags ?? s.tags ?? [])],
          category: w?.category ?? null,
          createdAt: s.createdAt,
          isMember: s.members.some((m) => m.userId === user.id),
        };
      })
      .filter((c) => !keyword || c.name.toLowerCase().includes(keyword) || c.description.toLowerCase().includes(keyword))
      .filter((c) => !tag || c.tags.includes(tag))
      .filter((c) => !category || c.category === category);
    const by = {
      members: (a, b) => b.memberCount - a.memberCount,
      newest: (a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt),
      oldest: (a, b) => Date.parse(a.createdAt) - Date.parse(b.createdAt),
    }[sort];
    cards.sort((a, b) => by(a, b) || a.name.localeCompare(b.name) || a.id.localeCompare(b.id));
    const servers = cards.slice(offset, offset + limit).map(({ createdAt: _c, ...card }) => card);
    const hasNext = offset + limit < cards.length;
    const hasPrev = offset > 0;
    return { success: true, servers, total: cards.length, hasNext, hasPrev, nextOffset: hasNext ? offset + limit : null, prevOffset: hasPrev ? Math.max(0, offset - limit) : null };
  });

  // The caller and a server they belong to, or the refusal.
  const member = (r, sid) => {
    const user = bearerUser(ctx, r.req);
    if (!user) return { fail: unauthorized };
    const server = serverRecord(ctx, sid);
    if (!server) return { fail: refuse(404, "Server not found") };
    if (!server.members.some((m) => m.userId === user.id)) return { fail: refuse(403, "You are not a member of this server") };
    return { user, server };
  };
  const statusOf = (server, userId) => server.screening?.[userId]?.status ?? "accepted";
  const mayApprove = (server, userId) => can(server, userId, "MANAGE_SERVER");

  app.get("/api/servers/:serverId/screening-status", (r) => {
    const { fail, user, server } = member(r, r.params.serverId);
    if (fail) return fail;
    return { success: true, status: statusOf(server, user.id) };
  });

  app.post("/api/servers/screening/bulk-status", (r) => {
    const user = bearerUser(ctx, r.req);
    if (!user) return unauthorized;
    const ids = Array.isArray(r.body?.serverIds) ? r.body.serverIds.filter((x) => typeof x === "string") : [];
    const statuses = {};
    for (const id of ids) {
      const server = serverRecord(ctx, id);
      if (server?.members.some((m) => m.userId === user.id)) statuses[id] = statusOf(server, user.id);
    }
    return { success: true, statuses };
  });

  app.post("/api/servers/:serverId/accept-screening", (r) => {
    const { fail, user, server } = member(r, r.params.serverId);
    if (fail) return fail;
    const entry = server.screening?.[user.id];
    if (entry?.status === "pending_acceptance") {
      if (server.screeningRequireApproval) {
        entry.status = "pending_approval";
        entry.acceptedAt = new Date().toISOString();
      } else {
        delete server.screening[user.id];
      }
    }
    return { success: true, status: statusOf(server, user.id) };
  });

  app.get("/api/servers/:serverId/screening/pending", (r) => {
    const { fail, user, server } = member(r, r.params.serverId);
    if (fail) return fail;
    if (!mayApprove(server, user.id)) return refuse(403, "You do not have permission to do that");
    const pending = Object.entries(server.screening ?? {})
      .filter(([, e]) => e.status === "pending_approval")
      .map(([userId, e]) => ({ userId, acceptedAt: e.acceptedAt }));
    return { success: true, pending };
  });

  app.post("/api/servers/:serverId/screening/approve", (r) => {
    const { fail, user, server } = member(r, r.params.serverId);
    if (fail) return fail;
    if (!mayApprove(server, user.id)) return refuse(403, "You do not have permission to do that");
    const target = String(r.body?.userId ?? "");
    const entry = server.screening?.[target];
    if (!entry) return refuse(404, "No pending member with that id");
    if (entry.status !== "pending_approval") return refuse(400, "The member has not accepted the rules yet");
    delete server.screening[target];
    const payload = { serverId: server.id, userId: target };
    deliverToUser(ctx, target, "SCREENING_APPROVED", payload);
    for (const m of server.members) if (m.userId !== target && mayApprove(server, m.userId)) deliverToUser(ctx, m.userId, "SCREENING_APPROVED", payload);
    return { success: true };
  });
}

export function control() {
  return {};
}
