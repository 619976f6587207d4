#include "batch_pack.hpp"

#include <lz4.h>

#include <cstdint>
#include <limits>

namespace shell {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(std::string_view in) {
  std::string out;
  out.resize_and_overwrite((in.size() + 2) / 3 * 4, [&](char* p, std::size_t n) {
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t i = 0;
    char* at = p;
    for (; i + 3 <= in.size(); i += 3) {
      const std::uint32_t v = (s[i] << 16) | (s[i + 1] << 8) | s[i + 2];
      *at++ = kAlphabet[v >> 18];
      *at++ = kAlphabet[(v >> 12) & 63];
      *at++ = kAlphabet[(v >> 6) & 63];
      *at++ = kAlphabet[v & 63];
    }
    if (const std::size_t left = in.size() - i) {
      const std::uint32_t v = (s[i] << 16) | (left > 1 ? s[i + 1] << 8 : 0);
      *at++ = kAlphabet[v >> 18];
      *at++ = kAlphabet[(v >> 12) & 63];
      *at++ = left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
      *at++ = '=';
    }
    return n;
  });
  return out;
}

}  // namespace

std::optional<std::string> pack_batch(std::string_view text) {
  if (text.size() < kPackFrom || text.size() > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE))
    return std::nullopt;
  const int len = static_cast<int>(text.size());
  std::string block(4 + static_cast<std::size_t>(LZ4_compressBound(len)), '\0');
  for (int i = 0; i < 4; ++i)
    block[i] = static_cast<char>((static_cast<std::uint32_t>(len) >> (8 * i)) & 0xff);
  const int n =
      LZ4_compress_default(text.data(), block.data() + 4, len, static_cast<int>(block.size() - 4));
  // base64 adds a third: only worth it below three quarters of the text.
  if (n <= 0 || (4 + static_cast<std::size_t>(n)) * 4 / 3 >= text.size()) return std::nullopt;
  block.resize(4 + static_cast<std::size_t>(n));
  return base64(block);
}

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
