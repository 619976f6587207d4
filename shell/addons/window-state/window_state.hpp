#pragma once
// Size, position and maximized state of the tracked windows, kept in .window-state.json in
// the configuration folder: restored when such a window is created, saved on request and on
// every orderly exit.
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "shell/shell.hpp"
#include "window-state/state_file.hpp"

namespace shell {

class WindowStateAddon final : public Addon {
 public:
  using Filter = std::function<bool(std::string_view label)>;
  using ErrorReport = std::function<void(const std::string& error)>;

  // `report` hears a failed save at exit, where no caller is left to tell.
  WindowStateAddon(Filter filter, ErrorReport report)
      : filter_(std::move(filter)), report_(std::move(report)) {}
  std::string_view name() const override { return "window-state"; }
  void setup(App& app) override;
  void on_window_created(App& app, Window& window) override;
  void on_exit(App& app) override;

  std::expected<void, std::string> save(App& app);

  static std::filesystem::path file_path(std::string_view identifier);

 private:
  Filter filter_;
  ErrorReport report_;
  std::map<std::string, WindowGeometry> saved_;  // last known state per tracked label
  // Last geometry each tracked window showed while neither maximized, full screen nor tiled.
  std::map<std::string, WindowGeometry> normal_;
};

}  // namespace shell
