#pragma once
// The rules that tie a process to an entry of the games database.
#include <optional>
#include <string_view>
#include <unordered_set>

#include "process_scanner/games_db.hpp"

namespace corvel::process_scanner {

using StemSet = std::unordered_set<std::string_view, StringHash, std::equal_to<>>;

// Stems so common among auxiliary programs that they never identify a game alone.
const StemSet& generic_exe_stems();

// The name without a final ".exe" (when it is at least 4 bytes long), else the name.
std::string_view stem(std::string_view name);

// Installers, runtime redistributables and crash reporters that ship beside games.
bool is_bundled_tool(std::string_view stem);

// Whether the executable name is distinctive enough to identify a game by itself.
bool bare_name_trusted(std::string_view name);

// Whether the game's folded name (more than 3 characters) occurs in the folded path.
bool path_names_game(std::string_view path, std::string_view game_name);

// Looks `exe_name` up in one platform's table and returns the app id of the first entry
// whose pattern accepts the process. `path` is lower case with '/' separators.
std::optional<std::string_view> match_in(const Db& db, std::string_view platform,
                                         std::string_view exe_name, std::string_view process_name,
                                         std::optional<std::string_view> path);

}  // namespace corvel::process_scanner
