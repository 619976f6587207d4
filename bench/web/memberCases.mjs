// What both member-list benchmarks share: the crowded server, and the stream of presence
// changes sent through the platform's control API (online generated people toggle between
// statuses; every fourth goes offline and back).
export const RATE = 20;
export const PLAZA = "/servers/s_plaza/channels/c_plaza_general";

let n = 0;
export function nextChange() {
  n += 1;
  const i = 5 * (1 + ((n * 37) % 1999));
  const id = `u_p${String(i).padStart(5, "0")}`;
  const off = n % 4 === 0;
  return off ? { userId: id, isOnline: n % 8 === 0 } : { userId: id, isOnline: true, statusType: ["online", "idle", "dnd"][n % 3] };
}

/** `seconds` of changes at RATE a second, each second padded to its full length. */
export async function sendChanges(control, seconds) {
  for (let s = 0; s < seconds; s++) {
    const started = Date.now();
    for (let k = 0; k < RATE; k++) {
      void control("/presence/set", nextChange());
      await new Promise((r) => setTimeout(r, 1000 / RATE));
    }
    const left = 1000 - (Date.now() - started);
    if (left > 0) await new Promise((r) => setTimeout(r, left));
  }
}

/** 1,000 changes sent at once. */
export function sendBurst(control) {
  const sent = [];
  for (let k = 0; k < 1000; k++) sent.push(control("/presence/set", nextChange()));
  return Promise.all(sent);
}
