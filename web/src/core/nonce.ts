// Client nonces let a feature recognise the gateway's echo of its own change.
const BASE36 = "0123456789abcdefghijklmnopqrstuvwxyz";

export function randomBase36(length: number): string {
  let out = "";
  for (let i = 0; i < length; i++) out += BASE36[Math.floor(Math.random() * 36)];
  return out;
}

export function createNonce(): string {
  return `${Date.now()}_${randomBase36(9)}`;
}

/** A new message's temporary id, which doubles as its nonce. */
export function createMessageNonce(): string {
  return `temp_${createNonce()}`;
}
