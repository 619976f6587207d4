// plugin:fs|...: every path is checked against the scopes handed with the call; the program's
// scopes hold no path, so every call is refused, and nothing here touches a file.
#include "addons.hpp"
#include "scope/scope.hpp"

namespace shell {
namespace {

void file_command(const Call& c) {
  const std::string path = c.args.get<std::string>("path").value_or("");
  if (!path_in_scope(c.scopes, path)) return c.reject("forbidden path: " + path);
  // A path in scope would be served here; the program grants none.
  c.reject("forbidden path: " + path);
}

// Continues a reader opened by read_text_file_lines; none exists.
void read_text_file_lines_next(const Call& c) {
  c.reject("no file reader with that id");
}

constexpr Command kCommands[] = {
    {"exists", file_command},
    {"mkdir", file_command},
    {"read_dir", file_command},
    {"read_file", file_command},
    {"read_text_file", file_command},
    {"read_text_file_lines", file_command},
    {"read_text_file_lines_next", read_text_file_lines_next},
    {"remove", file_command},
    {"write_text_file", file_command},
};

}  // namespace

std::unique_ptr<Addon> make_fs_addon() {
  return std::make_unique<TableAddon>("fs", kCommands);
}

}  // namespace shell
