#pragma once
// The shell's own add-ons. The core families (window, webview, app, path, image, menu, tray,
// resources) come as one set; the optional add-ons are registered one by one, in order.
#include <memory>
#include <vector>

#include "shell/shell.hpp"

namespace shell {

// An add-on that is nothing but its command table.
class TableAddon final : public Addon {
 public:
  TableAddon(std::string_view name, std::span<const Command> commands)
      : name_(name), commands_(commands) {}
  std::string_view name() const override { return name_; }
  std::span<const Command> commands() const override { return commands_; }

 private:
  std::string_view name_;
  std::span<const Command> commands_;
};

std::vector<std::unique_ptr<Addon>> core_addons();
void add_core_addons(Builder& builder);

std::unique_ptr<Addon> make_fs_addon();
std::unique_ptr<Addon> make_os_addon();
std::unique_ptr<Addon> make_http_addon();
std::unique_ptr<Addon> make_notification_addon();
std::unique_ptr<Addon> make_dialog_addon();
std::unique_ptr<Addon> make_shell_addon();
std::unique_ptr<Addon> make_process_addon();
std::unique_ptr<Addon> make_global_shortcut_addon();

// An address a page tried to load outside the program's pages (a new-window request or a
// top-frame navigation): handed to the desktop opener when plugin:shell|open would admit it,
// else dropped. Returns whether it was handed on.
bool open_external_link(const std::string& url);

// Window creation for plugin:window|create and plugin:webview|create_webview_window.
std::expected<Window*, std::string> create_page_window(App& app, const Json& options);

}  // namespace shell
