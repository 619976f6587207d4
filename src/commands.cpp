// The program's own command table.
#include "host.hpp"
#include "shell/shell.hpp"

namespace corvel {
namespace {

Result greet(const CallContext& c) {
  CORVEL_TRY_ARG(name, c.args.required<std::string>("name"));
  return OrderedJson("Hello, " + name + "! This greeting comes from the native host.");
}

Result close_request(const CallContext&) {
  handle_close_request(*shell::app());
  return OrderedJson(nullptr);
}

}  // namespace

std::vector<CommandRow> command_table() {
  std::vector<CommandRow> rows = {
      {"greet", false, greet},
      {"handle_close_request", false, close_request},
  };
  for (auto&& more : {game_commands(), update_commands()})
    rows.insert(rows.end(), more.begin(), more.end());
  for (auto&& row : desktop_commands()) rows.push_back(row);
  return rows;
}

}  // namespace corvel
