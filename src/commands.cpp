// The program's own command table.
#include "command_table.hpp"

#include "shell/shell.hpp"
#include "shell/try.hpp"

namespace corvel {
namespace {

Result greet(const CallContext& c) {
  SHELL_TRY(name, c.args.required<std::string>("name"));
  return OrderedJson("Hello, " + name + "! This greeting comes from the native host.");
}

#ifdef CORVEL_TEST_HOOKS
// Test builds only: opens a page under any label, so tests can call from every window.
Result test_open_window(const CallContext& c) {
  SHELL_TRY(label, c.args.required<std::string>("label"));
  SHELL_TRY(url, c.args.optional<std::string>("url"));
  shell::WindowConfig cfg;
  cfg.label = label;
  cfg.url = url.value_or("index.html");
  cfg.title = label;
  cfg.width = 400;
  cfg.height = 300;
  SHELL_TRY(shell::app()->create_window(cfg));
  return OrderedJson(nullptr);
}
#endif

}  // namespace

std::vector<CommandRow> command_table() {
  std::vector<CommandRow> rows = {
      {"greet", false, greet},
  };
  for (auto&& more : {game_commands(), scanner_commands(), overlay_commands(), update_commands(),
                      desktop_commands()})
    rows.insert(rows.end(), more.begin(), more.end());
#ifdef CORVEL_TEST_HOOKS
  rows.push_back({"test_open_window", false, test_open_window});
#endif
  return rows;
}

}  // namespace corvel
