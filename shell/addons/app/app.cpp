// plugin:app|...: what the application says about itself.
#include "addons.hpp"

namespace shell {
namespace {

void version(const Call& c) {
  c.resolve(c.app.context().version);
}
void name(const Call& c) {
  c.resolve(c.app.context().product_name);
}
void identifier(const Call& c) {
  c.resolve(c.app.context().identifier);
}
void get_shell_version(const Call& c) {
  c.resolve(std::string(shell_version()));
}
void supports_multiple_windows(const Call& c) {
  c.resolve(true);
}
// No bundle kind is written into the shell; listeners exist only on other systems.
void none(const Call& c) {
  c.resolve(nullptr);
}

constexpr Command kCommands[] = {
    {"bundle_type", none},
    {"identifier", identifier},
    {"name", name},
    {"register_listener", none},
    {"remove_listener", none},
    {"shell_version", get_shell_version},
    {"supports_multiple_windows", supports_multiple_windows},
    {"version", version},
};

}  // namespace

std::unique_ptr<Addon> make_app_addon() {
  return std::make_unique<TableAddon>("app", kCommands);
}

}  // namespace shell
