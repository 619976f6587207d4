// plugin:shell|open: the desktop's handler for an address the open pattern admits. No program is
// ever run for a page (the list of programs is empty).
#include <cstdio>

#include "addons.hpp"
#include "scope/scope.hpp"
#include "shell/process.hpp"

namespace shell {
namespace {

void open(const Call& c) {
  auto path = c.args.get<std::string>("path");
  if (!path) return c.reject(c.args.missing("path"));
  // The page never picks the program that opens the address.
  if (auto with = c.args.json().find("with"); with != c.args.json().end() && !with->is_null())
    return c.reject("program not allowed on the configured scope: " + json_text(*with));
  if (!open_pattern_allows(*path)) return c.reject("url not allowed by the open pattern: " + *path);
  if (auto o = open_url(*path); !o) return c.reject(o.error());
  c.resolve(nullptr);
}

// Running programs: refused whatever the grants say, as the list of programs is empty.
void run_program(const Call& c) {
  c.reject("program not allowed on the configured scope: " +
           c.args.get<std::string>("program").value_or(""));
}

constexpr Command kCommands[] = {
    {"execute", run_program}, {"kill", run_program},        {"open", open},
    {"spawn", run_program},   {"stdin_write", run_program},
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
  return std::make_unique<TableAddon>("shell", kCommands);
}

}  // namespace shell
