#pragma once
// Where Steam installed a game: the library list and app manifests, read through a
// lenient KeyValues reader.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvel::integrations::steam {

// A KeyValues value: a string or an ordered list of pairs (duplicates kept).
struct Vdf {
  bool object = false;
  std::string string;
  std::vector<std::pair<std::string, Vdf>> pairs;

  Vdf() = default;
  Vdf(Vdf&&) noexcept = default;
  Vdf& operator=(Vdf&&) noexcept = default;
  Vdf(const Vdf&) = delete;
  Vdf& operator=(const Vdf&) = delete;
  ~Vdf();  // iterative: deep nesting must not exhaust the stack

  // The first pair whose key matches `word` ignoring ASCII case.
  const Vdf* find(std::string_view word) const;
};

// Reads a whole text as the body of one block. Never fails.
Vdf parse_vdf(std::string_view text);

// The folder in which Steam installed the app, found from $HOME.
std::optional<std::filesystem::path> app_install_dir(std::string_view app_id);

}  // namespace corvel::integrations::steam
