/*
 * Converts raw process text into forms that can be compared. utf8_lossy comes first for kernel
 * bytes, because to_lower expects valid UTF-8; normalize and fold both build on to_lower, for
 * paths and for loose name comparison. Plain ASCII skips ICU, and other text goes through UTF-16
 * and back.
 */
#include "process_scanner/text.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>
#include <algorithm>
#include <vector>

namespace corvel::process_scanner {
namespace {

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto n = static_cast<int32_t>(bytes.size());
  int32_t i = 0;
  while (i < n) {
    const int32_t start = i;
    UChar32 c = 0;
    // U8_NEXT consumes one maximal subpart of an ill-formed sequence and yields a negative value.
    U8_NEXT(s, i, n, c);
    // The bytes "a", 0xFF, "b" become "a", U+FFFD, "b": three bytes in, five out, so the reserved
    // size is only a first guess.
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.substr(start, i - start));
    }
  }
  return out;
}

std::string to_lower(std::string_view utf8) {
  if (is_ascii(utf8)) {
    std::string out(utf8);
    for (auto& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  UErrorCode err = U_ZERO_ERROR;
  // UTF-8 never decodes to more UTF-16 units than it has bytes, so this buffer cannot be too
  // small.
  std::vector<UChar> wide(utf8.size() + 1);
  int32_t wide_len = 0;
  u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wide_len, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) return std::string(utf8);

  // Full mappings can grow the text (U+0130 becomes two code points); retry with the size ICU asks.
  std::vector<UChar> lower(wide_len + 8);
  for (;;) {
    // ICU functions return at once when handed a failure code, so the overflow from the last round
    // must be cleared before the retry.
    err = U_ZERO_ERROR;
    const int32_t len = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(),
                                     wide_len, "", &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      lower.resize(len);
      continue;
    }
    if (U_FAILURE(err)) return std::string(utf8);
    lower.resize(len);
    break;
  }

  // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
  // units, so three per unit is enough.
  std::string out(lower.size() * 3, '\0');
  int32_t out_len = 0;
  err = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_len, lower.data(),
              static_cast<int32_t>(lower.size()), &err);
  if (U_FAILURE(err)) return std::string(utf8);
  out.resize(out_len);
  return out;
}

std::string normalize(std::string_view utf8) {
  std::string out = to_lower(utf8);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// Bytes of non-ASCII letters are dropped, not transliterated: "Pokémon: Red 2" folds to
// "pokmonred2".
std::string fold(std::string_view utf8) {
  std::string out = to_lower(utf8);
  std::erase_if(out, [](char c) { return !((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')); });
  return out;
}

}  // namespace corvel::process_scanner
