/*
 * Checks that a frame colour is six hexadecimal digits, ignoring surrounding white space and
 * leading # signs.
 */
#include "window_manager.hpp"

#include <string_view>

namespace corvel {

// Only validates and doesn't return the trimmed text: " ##1b0b18 " passes, but the caller's string
// keeps its spaces and signs.
std::expected<void, std::string> validate_frame_color(const std::string& color) {
  std::string_view s = color;
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  if (s.size() != 6) return std::unexpected("expected #rrggbb, got " + color);
  auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  // The length check above keeps s[i + 1] in range.
  for (size_t i = 0; i < 6; i += 2)
    if (!hex(s[i]) || !hex(s[i + 1])) return std::unexpected("invalid digit found in string");
  return {};
}

}  // namespace corvel
