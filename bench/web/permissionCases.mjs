// The cases of the server-state benchmark, shared by the Chromium and the WebKit runs:
// `measure` runs inside the signed-in page (its source is sent there), `report` prints
// the medians of several runs.
import { loadavg } from "node:os";

// Runs in the page: builds the payloads, times each case and its reference.
export async function measure() {
  const T = window.__corvelTest;
  const P = T.permissions.PERMISSIONS;
  const bit = (k) => P[k];
  const clock = (fn) => {
    const t0 = performance.now();
    fn();
    return performance.now() - t0;
  };
  const BIG = "s_big";
  const roles = Array.from({ length: 250 }, (_, i) => ({
    id: i === 0 ? "@everyone" : `r${i}`,
    name: i === 0 ? "@everyone" : `Role ${i}`,
    position: i,
    color: "#336699",
    hoist: i % 10 === 0,
    permissions: i === 0 ? bit("VIEW_CHANNELS") + bit("SEND_MESSAGES") : (i * 2654435761) % 2 ** 48,
  }));
  const overwrites = (c) =>
    Array.from({ length: 20 }, (_, k) => ({
      type: k === 19 ? "member" : "role",
      targetId: k === 0 ? "@everyone" : k === 19 ? "u_alice" : `r${(c * 7 + k * 13) % 249 + 1}`,
      allow: k % 2 ? bit("PIN_MESSAGES") + bit("ATTACH_FILES") : 0,
      deny: k % 3 ? bit("SEND_MESSAGES") : bit("MODERATE_MEMBERS"),
    }));
  const channels = (sid, n) => Array.from({ length: n }, (_, c) => ({ id: `${sid}_c${c}`, serverId: sid, name: `channel-${c}`, type: c % 5 ? "text" : "video", categoryId: `${sid}_k${c % 10}`, position: c }));
  const entry = (sid, n, big) => ({
    server: { id: sid, name: `Server ${sid}`, ownerId: "u_owner", type: "public", memberCount: 1000 },
    channels: channels(sid, n),
    categories: Array.from({ length: 10 }, (_, k) => ({ id: `${sid}_k${k}`, name: `Cat ${k}`, position: k })),
    permission_seed: {
      ownerId: "u_owner",
      additionalAdmins: [],
      roles: big ? roles : roles.slice(0, 3),
      myRoleIds: big ? ["r5", "r17", "r42", "r99"] : ["r1"],
      channelOverwrites: Object.fromEntries(channels(sid, n).map((c, i) => [c.id, big ? overwrites(i) : []])),
    },
    unread_counts: { [`${sid}_c1`]: 3 },
    my_member: { nickname: "Me" },
  });
  const servers = { [BIG]: entry(BIG, 500, true) };
  for (let s = 1; s < 100; s++) servers[`s_${s}`] = entry(`s_${s}`, 5, false);
  const ready = { servers, dm_unread_counts: {}, read_states: {} };
  const router = T.eventRouter;
  const out = {};

  out.hydrate = clock(() => router.dispatch("SESSION_READY", ready));
  out.hydrateRef = clock(() => structuredClone(ready));

  let n = 0;
  const update = () => router.dispatch("PERMISSION_UPDATE", { serverId: BIG, reason: "member_roles_updated", myRoleIds: ["r5", "r17", "r42", `r${100 + (n++ % 100)}`] });
  out.update = clock(update);
  out.updateRef = clock(() => structuredClone(servers[BIG].permission_seed));

  const ids = channels(BIG, 500).map((c) => c.id);
  out.lookups = clock(() => {
    for (let i = 0; i < 10_000; i++) T.permissions.checkPermission(BIG, "SEND_MESSAGES", ids[i % 500]);
  });
  const map = new Map(ids.map((id, i) => [id, i]));
  let sink = 0;
  out.lookupsRef = clock(() => {
    for (let i = 0; i < 10_000; i++) sink += map.get(ids[i % 500]) & 1;
  });

  // 10,000 members' role lists, each over 50 of the 500 channels: cost per call.
  const seed = T.permissions.normaliseSeed(servers[BIG].permission_seed);
  const lists = Array.from({ length: 10_000 }, (_, m) => [`r${(m % 249) + 1}`, `r${((m * 7) % 249) + 1}`, `r${((m * 31) % 249) + 1}`]);
  let calls = 0;
  out.compute = clock(() => {
    for (let m = 0; m < lists.length; m++) {
      const s = { ...seed, myRoleIds: lists[m] };
      for (let c = m % 10; c < 500; c += 10) {
        sink += T.permissions.computePermissions(s, `u${m}`, ids[c]) & 1;
        calls++;
      }
    }
  });
  out.computeCalls = calls;

  const row = (i) => ({ id: ids[i % 500], serverId: BIG, name: `renamed-${i}`, topic: "t" });
  out.channelUpdates = clock(() => {
    for (let i = 0; i < 1000; i++) router.dispatch("CHANNEL_UPDATE", row(i));
  });
  const list = T.servers.state().serverChannels[BIG];
  out.channelUpdatesRef = clock(() => {
    for (let i = 0; i < 1000; i++) sink += list.map((c) => (c.id === ids[i % 500] ? { ...c, ...row(i) } : c)).length;
  });
  out.sink = sink;
  return out;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

export function report(runs, engine) {
  const pick = (k) => median(runs.map((r) => r[k]));
  const line = (label, k, ref, refLabel) => {
    const v = pick(k);
    const r = ref ? pick(ref) : null;
    console.log(`${label}: median ${v.toFixed(2)} ms${r !== null ? ` = ${(v / r).toFixed(1)}× ${refLabel} (${r.toFixed(2)} ms)` : ""}`);
  };
  console.log(`machine: load average ${loadavg().map((x) => x.toFixed(2)).join(" ")}; ${engine}, ${runs.length} runs`);
  line("SESSION_READY hydration, 100 servers (one 500 channels × 20 overwrites, 250 roles)", "hydrate", "hydrateRef", "a structured clone of the payload");
  line("big server's recomputation after one PERMISSION_UPDATE", "update", "updateRef", "a structured clone of its seed");
  line("10,000 checkPermission lookups", "lookups", "lookupsRef", "10,000 Map lookups");
  const perCall = (pick("compute") * 1000) / runs[0].computeCalls;
  console.log(`computePermissions over 10,000 members' role lists × 50 of the 500 channels: ${runs[0].computeCalls} calls, median ${pick("compute").toFixed(0)} ms, ${perCall.toFixed(2)} µs per call`);
  line("1,000 CHANNEL_UPDATE events into the big server", "channelUpdates", "channelUpdatesRef", "1,000 copies of its channel list");
}
