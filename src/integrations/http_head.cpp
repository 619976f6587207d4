/*
 * Turns the bytes of a request head into a Head, walking its CR LF separated lines once. The first
 * line gives method, path and the starting value of keep_alive; later lines can change keep_alive
 * and content_length, and other header names are skipped. No error is reported: missing words stay
 * empty and an unusable length becomes the largest 64-bit value, so a caller has to test for that.
 */
#include "integrations/http_head.hpp"

#include <limits>
#include <tuple>

#include "utf8.hpp"

namespace corvel::integrations::gsi {
namespace {

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Unicode white space at both ends removed.
std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    if (std::size_t n = utf8::white_space_len(s, 0)) {
      s.remove_prefix(n);
    } else {
      break;
    }
  }
  // From the back: the last character is white space when a sequence ending there is.
  for (;;) {
    bool cut = false;
    // One to three bytes cover Unicode white space in UTF-8. The length must equal len, so the
    // character ends exactly where s does.
    for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len) {
      if (utf8::white_space_len(s, s.size() - len) == len) {
        s.remove_suffix(len);
        cut = true;
        break;
      }
    }
    if (!cut) return s;
  }
}

// The first two white-space separated words of a line.
std::pair<std::string, std::string> first_words(std::string_view line) {
  std::string words[2];
  std::size_t i = 0;
  for (auto& word : words) {
    while (i < line.size()) {
      std::size_t n = utf8::white_space_len(line, i);
      if (!n) break;
      i += n;
    }
    std::size_t start = i;
    while (i < line.size() && !utf8::white_space_len(line, i)) ++i;
    word.assign(line.substr(start, i - start));
  }
  return {std::move(words[0]), std::move(words[1])};
}

}  // namespace

std::uint64_t parse_content_length(std::string_view value) {
  constexpr auto kInvalid = std::numeric_limits<std::uint64_t>::max();
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty()) return kInvalid;
  std::uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return kInvalid;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so n never wraps. With n at 1844674407370955161 a final 5 still
    // fits, as (max - 5) / 10 equals n; a final 6 is refused.
    if (n > (kInvalid - digit) / 10) return kInvalid;
    n = n * 10 + digit;
  }
  return n;
}

Head parse_head(std::string_view bytes) {
  // The views below point into this string, so it must outlive the loop; Head gets copies.
  const std::string text = utf8::lossy(bytes);
  std::string_view rest = text;
  Head head;
  bool first = true;
  for (;;) {
    const std::size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    if (first) {
      std::tie(head.method, head.path) = first_words(line);
      head.keep_alive = line.ends_with("HTTP/1.1");
      first = false;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      std::string_view name = line.substr(0, colon);
      std::string_view value = trim(line.substr(colon + 1));
      if (ascii_iequals(name, "connection")) {
        // The last such line counts, and a value other than "close" turns keep_alive on whatever
        // the first line said.
        head.keep_alive = !ascii_iequals(value, "close");
      } else if (ascii_iequals(name, "content-length")) {
        head.content_length = parse_content_length(value);
      }
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 2);
  }
  return head;
}

}  // namespace corvel::integrations::gsi
