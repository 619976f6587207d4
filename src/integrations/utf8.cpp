/*
 * Checks and repairs UTF-8 one sequence at a time. sequence_len is the judge of what is well
 * formed: valid stops at the first 0 it returns, and lossy copies good sequences and puts U+FFFD
 * in place of bad ones. white_space_len matches fixed byte patterns and does not check the text
 * around them.
 */
#include "utf8.hpp"

namespace corvel::integrations::utf8 {
namespace {

// Length of the valid sequence at s[i], or 0 (overlongs, surrogates and > U+10FFFF refused).
std::size_t sequence_len(std::string_view s, std::size_t i) {
  // i must be inside s: the lead byte is read unchecked.
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n;
  // lo and hi bound the second byte, the only one whose range depends on the lead: E0 80 would be
  // overlong, ED A0 would start a surrogate, and F4 90 would pass U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + 1 >= s.size() || b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (i + k >= s.size() || b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  }
  return n;
}

}  // namespace

// Byte length of a White_Space character at text[i], or 0.
std::size_t white_space_len(std::string_view t, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
  unsigned char c = b(i);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  std::size_t left = t.size() - i;
  if (c == 0xC2 && left >= 2 && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;
  // Must come before the next two bytes are read; the characters still to be matched all take
  // three bytes.
  if (left < 3) return 0;
  unsigned char c1 = b(i + 1), c2 = b(i + 2);
  if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
  if (c == 0xE2 && c1 == 0x80 &&
      ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))
    return 3;                                           // U+2000..200A, 2028, 2029, 202F
  if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  return 0;
}

bool valid(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = sequence_len(bytes, i);
    if (!n) return false;
    i += n;
  }
  return true;
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (std::size_t n = sequence_len(bytes, i)) {
      out.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    // One replacement per maximal invalid prefix: skip the lead and its valid continuations.
    out += "\xEF\xBF\xBD";
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    unsigned char c = b(i);
    // E2 82 41 becomes one U+FFFD and then A: 82 may follow E2, 41 may not, so two bytes are
    // skipped. At least one byte is always skipped, so the loop ends.
    std::size_t skip = 1;
    std::size_t want = c >= 0xF0 && c <= 0xF4   ? 4
                       : c >= 0xE0 && c <= 0xEF ? 3
                       : c >= 0xC2 && c <= 0xDF ? 2
                                                : 1;
    unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    while (skip < want && i + skip < bytes.size()) {
      unsigned char x = b(i + skip);
      if (skip == 1 ? (x < lo || x > hi) : (x < 0x80 || x > 0xBF)) break;
      ++skip;
    }
    i += skip;
  }
  return out;
}

}  // namespace corvel::integrations::utf8
