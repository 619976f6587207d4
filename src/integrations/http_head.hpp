#pragma once
// The GSI receiver's request-head parser (no dependencies, so it can be fuzzed alone).
#include <cstdint>
#include <string>
#include <string_view>

namespace corvel::integrations::gsi {

// What the receiver reads from a request head.
struct Head {
  std::string method;
  std::string path;
  bool keep_alive = false;
  std::uint64_t content_length = 0;
};
// `bytes` is the head without its CR LF CR LF terminator.
Head parse_head(std::string_view bytes);
// An optional "+" and decimal digits within 64 bits; anything else is the largest value.
std::uint64_t parse_content_length(std::string_view value);

}  // namespace corvel::integrations::gsi
