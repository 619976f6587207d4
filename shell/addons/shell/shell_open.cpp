// plugin:shell|open: the desktop's handler for an address the open pattern admits. No program is
// ever run for a page (the list of programs is empty).
#include <cstdio>

#include "addons.hpp"
#include "common/args.hpp"
#include "scope/scope.hpp"
#include "shell/process.hpp"

namespace shell {
namespace {

class ShellAddon final : public Addon {
 public:
  std::string_view name() const override { return "shell"; }
  bool invoke(App&, std::string_view cmd, const Invocation& call, const Permission&) override {
    const Responder& r = call.responder;
    if (cmd == "open") {
      auto path = args::str(call.args, "path");
      if (!path) return r.reject(args::missing("path", cmd)), true;
      // The page never picks the program that opens the address.
      if (call.args.contains("with") && !call.args["with"].is_null())
        return r.reject("program not allowed on the configured scope: " + call.args["with"].dump()),
               true;
      if (!open_pattern_allows(*path))
        return r.reject("url not allowed by the open pattern: " + *path), true;
      if (auto o = open_url(*path); !o) return r.reject(o.error()), true;
      return r.resolve(nullptr), true;
    }
    if (cmd == "execute" || cmd == "spawn" || cmd == "kill" || cmd == "stdin_write") {
      auto program = args::str(call.args, "program").value_or("");
      return r.reject("program not allowed on the configured scope: " + program), true;
    }
    return false;
  }
};

}  // namespace

bool open_external_link(const std::string& url) {
  if (!open_pattern_allows(url)) return false;
  if (auto o = open_url(url); !o) {
    std::fprintf(stderr, "[Shell] Could not open %s: %s\n", url.c_str(), o.error().c_str());
    return false;
  }
  return true;
}

std::unique_ptr<Addon> make_shell_addon() {
  return std::make_unique<ShellAddon>();
}

}  // namespace shell
