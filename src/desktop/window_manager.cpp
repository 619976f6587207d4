/*
 * Checks that a colour string holds six hex digits once the white space around it and the leading
 * '#' signs are gone. The trimming works on raw UTF-8 bytes, with trailing_space reusing the
 * decoder in leading_space.
 */
#include "desktop/window_manager.hpp"

#include <string_view>

namespace corvel {
namespace {

// Unicode White_Space: a no-break or ideographic space is trimmed like a blank.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Length of the white-space character that starts s, or 0.
size_t leading_space(std::string_view s) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  // Four-byte leads give 0, since no white space lies above U+FFFF. Example: E3 80 80 has length 3
  // and decodes as 3, then 0xC0, then 0x3000, the ideographic space.
  const size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : 0;
  if (len == 0 || s.size() < len) return 0;
  char32_t c = len == 1 ? b0 : b0 & (len == 2 ? 0x1F : 0x0F);
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  return is_white_space(c) ? len : 0;
}

// Length of the white-space character that ends s, or 0.
size_t trailing_space(std::string_view s) {
  size_t start = s.size();
  // Steps back over continuation bytes to find the lead byte of the last character.
  while (start > 0 && s.size() - start < 3 &&
         (static_cast<unsigned char>(s[start - 1]) & 0xC0) == 0x80)
    --start;
  if (start == 0) return 0;
  const std::string_view last = s.substr(start - 1);
  return leading_space(last) == last.size() ? last.size() : 0;
}

}  // namespace

std::expected<void, std::string> validate_frame_color(const std::string& color) {
  std::string_view s = color;
  while (size_t n = leading_space(s)) s.remove_prefix(n);
  while (size_t n = trailing_space(s)) s.remove_suffix(n);
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  // The size is in bytes: " ##12ab9F " leaves six and passes, "#fff" leaves three and is refused.
  if (s.size() != 6) return std::unexpected("expected #rrggbb, got " + color);
  auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  for (size_t i = 0; i < 6; i += 2)
    if (!hex(s[i]) || !hex(s[i + 1])) return std::unexpected("invalid digit found in string");
  return {};
}

}  // namespace corvel
