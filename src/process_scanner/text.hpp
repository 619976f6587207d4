#pragma once
// Locale-independent text helpers for matching process names against the games database.
#include <string>
#include <string_view>

namespace corvel::process_scanner {

// Decodes bytes as UTF-8, each maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Full Unicode lower-case mapping of valid UTF-8 under the root locale, so the result does
// not depend on the process locale ("MINI.EXE" stays "mini.exe" under a Turkish locale).
std::string to_lower(std::string_view utf8);

// Lower case, then every '\' turned into '/'.
std::string normalize(std::string_view utf8);

// Lower case with everything but ASCII letters and digits dropped.
std::string fold(std::string_view utf8);

}  // namespace corvel::process_scanner
