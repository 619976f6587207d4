#pragma once
// The game-state configuration file a game reads from its config folder.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "integrations/integrations.hpp"

namespace corvel::integrations {

// "gamestate_integration_corvel_<id>.cfg"
std::string cfg_file_name(std::string_view integration_id);

// The file's text for the id, port, token and spec (values written as given).
std::string cfg_text(std::string_view integration_id, std::uint16_t port, std::string_view token,
                     const GsiSpec& spec);

// A float to one decimal place, from its exact value, ties to even.
std::string format_tenth(float value);

// Writes the file whole into a folder we do not own: a temp file that does not end in
// ".cfg", mode 0600 (it holds the token), fsynced, renamed over the name (a link there is
// replaced, never followed). On failure the temp file is removed and the error reads
// "{description} (os error {n})".
std::expected<void, std::string> write_game_file(const std::filesystem::path& path,
                                                 std::string_view text);

}  // namespace corvel::integrations
