// Command rows of game detection.
#include "command_table.hpp"
#include "process_scanner/process_scanner.hpp"

namespace corvel {
namespace {

Result launch(const CallContext& c) {
  CORVEL_TRY_ARG(id, c.args.required<std::string>("steamAppId"));
  if (auto r = process_scanner::launch_steam_app(id); !r) return std::unexpected(r.error());
  return OrderedJson(nullptr);
}

Result running_games(const CallContext&) {
  return process_scanner::to_json(process_scanner::get_running_games());
}

}  // namespace

std::vector<CommandRow> scanner_commands() {
  return {
      {"launch_steam_app", false, launch},
      {"get_running_games", true, running_games},
  };
}

}  // namespace corvel
