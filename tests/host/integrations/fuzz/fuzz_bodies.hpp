#pragma once
// Bodies of the fuzz targets, shared by the libFuzzer executables and the smoke test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "integrations/http_head.hpp"
#include "integrations/steam.hpp"

namespace corvel::integrations::fuzz {

// Any text reads to an object, whatever its nesting.
inline int keyvalues(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  steam::Vdf v = steam::parse_vdf(text);
  if (!v.object) std::abort();
  (void)v.find("appstate");
  return 0;
}

// Any head parses; the words never hold white space or line breaks.
inline int request_head(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  gsi::Head head = gsi::parse_head(text);
  for (std::string_view word : {std::string_view(head.method), std::string_view(head.path)}) {
    if (word.find_first_of(" \t\r\n") != std::string_view::npos) std::abort();
  }
  (void)gsi::parse_content_length(text);
  return 0;
}

}  // namespace corvel::integrations::fuzz
