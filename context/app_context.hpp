#pragma once
// The compiled-in configuration handed to the shell once at start-up.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "identity.hpp"
#include "labels.hpp"
#include "permissions.hpp"
#include "shell/assets.hpp"
#include "shell/shell.hpp"

namespace corvel {

struct SemVer {
  unsigned long major = 0, minor = 0, patch = 0;
  std::string pre_release, build;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};
std::expected<SemVer, std::string> parse_semver(std::string_view text);

// Every setting of the declared window, as the configuration states it.
struct DeclaredWindow {
  std::string label{kMainLabel};
  bool create = true;
  std::string url = "index.html";
  std::string title = "Corvel";
  int width = 1280, height = 720;
  int min_width = 800, min_height = 600;
  std::optional<int> max_width, max_height, x, y;
  bool center = true;
  bool visible = false;
  bool decorations = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool focus = true, focusable = true;
  bool fullscreen = false, maximized = false, transparent = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool content_protected = false, skip_taskbar = false;
  bool shadow = true;
  std::string theme = "dark";
  shell::Rgba background_color{0x1B, 0x0B, 0x18, 0xFF};
  bool drag_drop_enabled = false;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false, javascript_disabled = false;
  std::optional<std::string> user_agent, proxy_url, data_directory;
};

struct SecuritySettings {
  std::optional<std::string> csp;  // none: pages are served without a policy header
  bool freeze_prototype = false;
  bool asset_protocol = false;
  std::string pattern = "direct";  // page-to-bridge: no isolation layer
  bool with_global_bridge = false;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

struct AppContext {
  // Configuration.
  std::string product_name;
  std::string main_binary_name;
  std::string version_text;
  std::string identifier;
  DeclaredWindow main_window;
  std::string dev_url;
  std::string frontend_dist;
  bool dev_server_build = false;
  SecuritySettings security;
  nlohmann::ordered_json addon_settings;  // "deep-link" then "updater"
  // Embedded assets, icon, package information.
  shell::AssetSet assets;
  shell::Icon default_icon;
  PackageInfo package;
  std::shared_ptr<const PermissionAuthority> permissions;
  std::string global_bridge_script;  // none
};

// Builds the context with the authority made from `tables`; throws on a constant that does not
// parse or a malformed label pattern (the start-up exits with 101).
AppContext build_app_context(shell::AssetSet assets, const PermissionTables& tables);

// What the shell is told: the context's values, the permission check, and the names the shell
// leaves to the program (its windows' labels, the window WebDriver drives, the single-instance
// names, the pages' bridge object).
shell::Context shell_context(const AppContext& ctx);

// The shell's window configuration for the declared window.
shell::WindowConfig to_window_config(const DeclaredWindow& w);

// The 32x32 RGBA default icon (4,096 bytes).
const std::array<std::uint8_t, 32 * 32 * 4>& default_icon_rgba();

}  // namespace corvel
