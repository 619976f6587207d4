// RFC 6238 one-time codes (SHA-1, 6 digits, 30-second steps) from a base32 secret. The
// platform checks codes with it, and tests compute the code a user's app would show.
import { createHmac } from "node:crypto";

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
export const STEP_SEC = 30;

export function base32Decode(text) {
  let bits = 0;
  let value = 0;
  const out = [];
  for (const ch of text.replace(/=+$/, "").toUpperCase()) {
    const i = ALPHABET.indexOf(ch);
    if (i < 0) throw new Error(`not base32: ${ch}`);
    value = (value << 5) | i;
    bits += 5;
    if (bits >= 8) {
      out.push((value >>> (bits - 8)) & 0xff);
      bits -= 8;
    }
  }
  return Buffer.from(out);
}

/** The code for the step `counter` (RFC 4226). */
export function hotp(secret, counter) {
  const msg = Buffer.alloc(8);
  msg.writeBigUInt64BE(BigInt(counter));
  const mac = createHmac("sha1", base32Decode(secret)).update(msg).digest();
  const off = mac[mac.length - 1] & 0x0f;
  const n = ((mac[off] & 0x7f) << 24) | (mac[off + 1] << 16) | (mac[off + 2] << 8) | mac[off + 3];
  return String(n % 1_000_000).padStart(6, "0");
}

export function totp(secret, atMs = Date.now()) {
  return hotp(secret, Math.floor(atMs / 1000 / STEP_SEC));
}

/** True when `code` is the code of the current step or of the one before or after. */
export function checkTotp(secret, code, atMs = Date.now()) {
  if (!/^\d{6}$/.test(String(code ?? ""))) return false;
  const step = Math.floor(atMs / 1000 / STEP_SEC);
  return [step - 1, step, step + 1].some((c) => hotp(secret, c) === code);
}
