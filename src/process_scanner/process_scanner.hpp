#pragma once
// Running-game detection and Steam launch.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "process_scanner/games_db.hpp"
#include "process_scanner/proc_reader.hpp"

namespace corvel::process_scanner {

// One running game found by a scan.
struct DetectedGame {
  std::string name;      // display name of the game
  std::string exe_name;  // short name of the process or thread that matched, case kept
  std::string id;        // app id
  std::optional<std::string> icon;
  std::optional<std::string> cover;
  std::optional<std::string> steam_app_id;
};

// Matches the processes, in their order, against `db`: one game per app id, the first
// matching process or thread giving its `exe_name`.
std::vector<DetectedGame> find_games(const Db& db, const std::vector<ProcessEntry>& processes);

// Reads /proc afresh and matches it against the compiled-in database. Blocks for the whole
// scan without yielding; run it as one task on the task runtime. Never fails.
std::vector<DetectedGame> get_running_games();

// {"name", "exe_name", "id", "icon", "cover", "steam_app_id"}, absent values as null.
nlohmann::ordered_json to_json(const DetectedGame& game);
nlohmann::ordered_json to_json(const std::vector<DetectedGame>& games);

// 1 to 10 ASCII digits.
bool is_launchable_steam_app_id(std::string_view id);

// Asks the desktop's URL opener to open "steam://run/{id}" without waiting for it.
// Fails with "invalid steam app id", or with the opener's error text.
std::expected<void, std::string> launch_steam_app(std::string_view id);

}  // namespace corvel::process_scanner
