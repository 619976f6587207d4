#pragma once
// Start with the desktop session: a launcher entry in the user's autostart folder.
#include <expected>
#include <span>
#include <string>

#include "shell/shell.hpp"

namespace shell {

class AutostartAddon final : public Addon {
 public:
  std::string_view name() const override { return "autostart"; }
  std::span<const Command> commands() const override;
  void setup(App& app) override;

  std::expected<void, std::string> enable();
  std::expected<void, std::string> disable();
  std::expected<bool, std::string> is_enabled();

  void enable_command(const Call& call);
  void disable_command(const Call& call);
  void is_enabled_command(const Call& call);

 private:
  std::string app_name_ = "app";
};

}  // namespace shell
