#pragma once
// A games database with the size and shape of the full shipped one, for benchmarks.
#include <string>
#include <vector>

namespace corvel::bench {

struct SyntheticDb {
  std::string text;
  // A few Windows first arguments and native executable paths that match entries.
  std::vector<std::string> win32_game_args;
  std::vector<std::string> linux_game_paths;
};

// Deterministic: the same text on every call.
SyntheticDb synthetic_db();

}  // namespace corvel::bench
