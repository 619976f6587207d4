/*
 * Compresses event batches for the trip to a page and holds the JavaScript that unpacks them
 * there. Both halves share one layout, a 4-byte length and then a raw LZ4 block, so a change to
 * one needs the same change in the other. An empty result tells the caller to send the text
 * unpacked.
 */
#include "batch_pack.hpp"

#include <lz4.h>

#include <cstdint>

namespace shell {

std::optional<std::string> pack_batch(std::string_view text) {
  if (text.size() < kPackFrom || text.size() > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE))
    return std::nullopt;
  const int len = static_cast<int>(text.size());
  // The bound is LZ4's worst case, so incompressible text still fits the buffer.
  std::string block(4 + static_cast<std::size_t>(LZ4_compressBound(len)), '\0');
  // Low byte first: a length of 5000 (0x1388) is written as 88 13 00 00.
  for (int i = 0; i < 4; ++i)
    block[i] = static_cast<char>((static_cast<std::uint32_t>(len) >> (8 * i)) & 0xff);
  const int n =
      LZ4_compress_default(text.data(), block.data() + 4, len, static_cast<int>(block.size() - 4));
  if (n <= 0) return std::nullopt;
  block.resize(4 + static_cast<std::size_t>(n));
  // Base64 grows the block by a third: for a 4096-byte text, a 3072-byte block becomes 4096
  // characters and is dropped.
  if (base64_size(block.size()) >= text.size()) return std::nullopt;
  return block;
}

// A nibble of 15 continues in extra bytes until one is below 255, so 15, 255, 10 means 280. Match
// lengths are stored less 4. Lengths are checked against both buffers before each copy, and the
// output must fill the announced size exactly. The `>>> 0` keeps a size with its top bit set from
// turning negative.
std::string_view unpack_batch_script() {
  // An LZ4 block: sequences of a token, literals, and a back-reference (offset, length);
  // the last sequence has literals only.
  return R"JS((b64) => {
    const src = Uint8Array.fromBase64 ? Uint8Array.fromBase64(b64) : Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const size = (src[0] | (src[1] << 8) | (src[2] << 16) | (src[3] << 24)) >>> 0;
    const dst = new Uint8Array(size);
    const end = src.length;
    let i = 4;
    let o = 0;
    const more = (n) => {
      let b;
      do {
        if (i >= end) throw new Error("damaged batch");
        b = src[i++];
        n += b;
      } while (b === 255);
      return n;
    };
    while (i < end) {
      const token = src[i++];
      let lit = token >> 4;
      if (lit === 15) lit = more(lit);
      if (i + lit > end || o + lit > size) throw new Error("damaged batch");
      if (lit > 32) {
        dst.set(src.subarray(i, i + lit), o);
        i += lit;
        o += lit;
      } else {
        for (const stop = i + lit; i < stop; ) dst[o++] = src[i++];
      }
      if (i === end) break;
      if (i + 2 > end) throw new Error("damaged batch");
      const offset = src[i] | (src[i + 1] << 8);
      i += 2;
      let len = token & 15;
      if (len === 15) len = more(len);
      len += 4;
      let from = o - offset;
      if (offset === 0 || from < 0 || o + len > size) throw new Error("damaged batch");
      if (offset >= len && len > 32) {
        dst.copyWithin(o, from, from + len);
        o += len;
      } else {
        // Byte by byte, which also makes an overlapping copy repeat the last `offset` bytes.
        for (const stop = o + len; o < stop; ) dst[o++] = dst[from++];
      }
    }
    if (o !== size) throw new Error("damaged batch");
    return new TextDecoder().decode(dst);
  })JS";
}

}  // namespace shell
