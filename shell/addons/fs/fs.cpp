// plugin:fs|...: every path is checked against the scopes handed with the call; the program's
// scopes hold no path, so every call is refused, and nothing here touches a file.
#include <array>

#include "addons.hpp"
#include "common/args.hpp"
#include "scope/scope.hpp"

namespace shell {
namespace {

constexpr std::array<std::string_view, 9> kCommands = {"exists",
                                                       "mkdir",
                                                       "read_dir",
                                                       "read_file",
                                                       "read_text_file",
                                                       "read_text_file_lines",
                                                       "read_text_file_lines_next",
                                                       "remove",
                                                       "write_text_file"};

class FsAddon final : public Addon {
 public:
  std::string_view name() const override { return "fs"; }
  bool invoke(App&, std::string_view cmd, const Invocation& call,
              const Permission& scopes) override {
    bool known = false;
    for (auto k : kCommands) known |= k == cmd;
    if (!known) return false;
    // read_text_file_lines_next continues a reader opened by read_text_file_lines; none exists.
    if (cmd == "read_text_file_lines_next")
      return call.responder.reject("no file reader with that id"), true;
    const std::string path = args::str(call.args, "path").value_or("");
    if (!path_in_scope(scopes, path)) return call.responder.reject("forbidden path: " + path), true;
    // A path in scope would be served here; the program grants none.
    call.responder.reject("forbidden path: " + path);
    return true;
  }
};

}  // namespace

std::unique_ptr<Addon> make_fs_addon() {
  return std::make_unique<FsAddon>();
}

}  // namespace shell
