// plugin:app|...: what the application says about itself.
#include "addons.hpp"

namespace shell {
namespace {

class AppAddon final : public Addon {
 public:
  std::string_view name() const override { return "app"; }
  bool invoke(App& app, std::string_view cmd, const Invocation& call, const Permission&) override {
    const Responder& r = call.responder;
    const Context& ctx = app.context();
    if (cmd == "version") return r.resolve(ctx.version), true;
    if (cmd == "name") return r.resolve(ctx.product_name), true;
    if (cmd == "identifier") return r.resolve(ctx.identifier), true;
    if (cmd == "shell_version") return r.resolve(std::string(shell_version())), true;
    if (cmd == "supports_multiple_windows") return r.resolve(true), true;
    // No bundle kind is written into the shell; listeners exist only on other systems.
    if (cmd == "bundle_type" || cmd == "register_listener" || cmd == "remove_listener")
      return r.resolve(nullptr), true;
    return false;
  }
};

}  // namespace

std::unique_ptr<Addon> make_app_addon() {
  return std::make_unique<AppAddon>();
}

}  // namespace shell
