#pragma once
// Start with the desktop session: a launcher entry in the user's autostart folder.
#include <expected>
#include <string>

#include "shell/shell.hpp"

namespace shell {

class AutostartAddon final : public Addon {
 public:
  std::string_view name() const override { return "autostart"; }
  void setup(App& app) override;
  bool invoke(App& app, std::string_view command, const Invocation& call,
              const Permission& scopes) override;

  std::expected<void, std::string> enable();
  std::expected<void, std::string> disable();
  std::expected<bool, std::string> is_enabled();

 private:
  std::string app_name_ = "app";
};

}  // namespace shell
