// Command rows of game detection.
#include "command_table.hpp"
#include "process_scanner/process_scanner.hpp"
#include "shell/try.hpp"

namespace corvel {
namespace {

// A started launch has no value to return, so the reply is JSON null.
Result launch(const CallContext& c) {
  SHELL_TRY(id, c.args.required<std::string>("steamAppId"));
  SHELL_TRY(process_scanner::launch_steam_app(id));
  return OrderedJson(nullptr);
}

// Holds the calling thread until /proc has been read and matched, with a fresh scan per call.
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
