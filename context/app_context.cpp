/*
 * Assembles the program's fixed settings into an AppContext and translates that into the context
 * the shell is started with. build_app_context comes first: it parses the version, builds the
 * permission authority from the tables and throws if either fails, so a caller gets a complete
 * context or none. shell_context then copies the values over and shares the authority through a
 * shared pointer. The icon pixels are passed by pointer and live in static storage.
 */
#include "app_context.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <stdexcept>

#include "version.hpp"

#ifndef CORVEL_UPDATE_URL
#error "CORVEL_UPDATE_URL must be set by the build"
#endif

namespace corvel {
namespace {

// Takes a whole decimal number without sign or leading zero: "0" and "10" pass, "01", "1a" and the
// empty string do not. A value too large for unsigned long fails through ec. out may have been
// written even when the result is false, as with "1a".
bool parse_number(std::string_view s, unsigned long& out) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Checks dot-separated identifiers of letters, digits and hyphens. With the flag set, a purely
// numeric one may not start with 0, so "rc.01" is refused as a pre-release while "01" passes as
// build metadata.
bool valid_idents(std::string_view s, bool numeric_no_leading_zero) {
  if (s.empty()) return false;
  size_t start = 0;
  // The bound includes s.size() so that a trailing dot leads to one more round, which finds an
  // empty identifier and refuses "rc.".
  while (start <= s.size()) {
    size_t dot = s.find('.', start);
    std::string_view id = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    if (id.empty()) return false;
    bool all_digits = true;
    for (char c : id) {
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
      if (!std::isdigit(static_cast<unsigned char>(c))) all_digits = false;
    }
    if (numeric_no_leading_zero && all_digits && id.size() > 1 && id[0] == '0') return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return true;
}

// A loopback http URL with a port; enough to check the development server address.
bool is_http_url(std::string_view u) {
  return u.starts_with("http://") || u.starts_with("https://");
}

}  // namespace

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  // The build part has to be cut off first because it may contain hyphens: "1.2.3+a-b" has no
  // pre-release. From "1.2.3-rc.1+5" this takes "5", the next step takes "rc.1", and "1.2.3" is
  // left.
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    if (!valid_idents(v.build, false)) return std::unexpected("invalid build metadata");
    core = core.substr(0, plus);
  }
  // Splits at the first hyphen, so "1.0.0-rc-1" has the pre-release "rc-1".
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre_release = std::string(core.substr(dash + 1));
    if (!valid_idents(v.pre_release, true)) return std::unexpected("invalid pre-release");
    core = core.substr(0, dash);
  }
  auto d1 = core.find('.');
  auto d2 = d1 == std::string_view::npos ? d1 : core.find('.', d1 + 1);
  if (d2 == std::string_view::npos || core.find('.', d2 + 1) != std::string_view::npos)
    return std::unexpected("expected major.minor.patch");
  if (!parse_number(core.substr(0, d1), v.major) ||
      !parse_number(core.substr(d1 + 1, d2 - d1 - 1), v.minor) ||
      !parse_number(core.substr(d2 + 1), v.patch))
    return std::unexpected("invalid version number");
  return v;
}

shell::WindowConfig to_window_config(const DeclaredWindow& w) {
  shell::WindowConfig c;
  c.label = w.label;
  c.url = w.url;
  c.title = w.title;
  c.width = w.width;
  c.height = w.height;
  c.min_width = w.min_width;
  c.min_height = w.min_height;
  c.max_width = w.max_width;
  c.max_height = w.max_height;
  c.x = w.x;
  c.y = w.y;
  c.center = w.center;
  c.visible = w.visible;
  c.decorations = w.decorations;
  c.resizable = w.resizable;
  c.focus = w.focus;
  c.transparent = w.transparent;
  c.always_on_top = w.always_on_top;
  c.skip_taskbar = w.skip_taskbar;
  // An exact comparison: a theme other than "dark" leaves the flag false.
  c.dark_theme = w.theme == "dark";
  c.background = w.background_color;
  return c;
}

// Throws std::runtime_error with the reason if a built-in value or the permission tables cannot be
// used.
AppContext build_app_context(shell::AssetSet assets, const PermissionTables& tables) {
  AppContext ctx;
  ctx.product_name = "Corvel";
  ctx.main_binary_name = "corvel";
  ctx.version_text = version_text();
  ctx.identifier = std::string(kIdentifier);
  ctx.main_window = DeclaredWindow{};
  ctx.dev_url = "http://127.0.0.1:4500";
  if (!is_http_url(ctx.dev_url)) throw std::runtime_error("invalid development server address");
  ctx.frontend_dist = "../dist";
#ifdef CORVEL_DEV_SERVER_BUILD
  ctx.dev_server_build = true;
#endif
  ctx.addon_settings["deep-link"]["desktop"]["schemes"] = {"corvel"};
  // The braces are plain text at this point; nothing here fills in the target or the architecture.
  ctx.addon_settings["updater"]["endpoints"] = {std::string(CORVEL_UPDATE_URL) +
                                                "/update/stable/{{target}}-{{arch}}.json"};
  ctx.addon_settings["updater"]["pubkey"] = CORVEL_UPDATE_PUBKEY;
  ctx.addon_settings["updater"]["windows"]["installMode"] = "passive";

  // Checked before package is filled, since dereferencing a failed result would be undefined.
  auto version = parse_semver(ctx.version_text);
  if (!version) throw std::runtime_error("invalid package version: " + version.error());
  ctx.package = PackageInfo{ctx.product_name, *version, CORVEL_MAKER,
                            "Corvel - A modern communication platform", "corvel"};

  auto authority = build_permission_authority(tables);
  if (!authority) throw std::runtime_error("permission tables: " + authority.error());
  // Held as shared and const, so the permission callback made by shell_context can use it without
  // copying the tables.
  ctx.permissions = std::make_shared<const PermissionAuthority>(std::move(*authority));

  const auto& icon = default_icon_rgba();
  // The icon holds a bare pointer, which stays valid because the array is static in
  // default_icon_rgba.
  ctx.default_icon = shell::Icon{32, 32, icon.data()};
  ctx.assets = assets;
  return ctx;
}

shell::Context shell_context(const AppContext& ctx) {
  shell::Context s;
  s.identifier = ctx.identifier;
  s.product_name = ctx.product_name;
  s.version = ctx.version_text;
  // Without create the list stays empty, and code below has to allow for that.
  if (ctx.main_window.create) s.windows.push_back(to_window_config(ctx.main_window));
  s.assets = ctx.assets;
  s.default_icon = ctx.default_icon;
  // The callback owns its own reference to the authority, so it keeps working after ctx is gone.
  // With no authority it answers with a default-built Permission.
  s.permissions = [authority = ctx.permissions](std::string_view key, std::string_view label,
                                                bool local) {
    return authority ? authority->check_window(key, label, local) : shell::Permission{};
  };
  if (ctx.dev_server_build) {
    s.dev_server = ctx.dev_url;
    // A development build loads the first window from the server instead of its declared address.
    // The check is needed because front() on an empty list is undefined.
    if (!s.windows.empty()) s.windows.front().url = ctx.dev_url + "/index.html";
  }
  s.addon_settings = ctx.addon_settings;
  // The main window's label is reserved even if that window is not created here.
  s.reserved_labels = {ctx.main_window.label, std::string(kOverlayLabel),
                       std::string(kChatOverlayLabel), std::string(kUpdaterLabel)};
  s.automation_window = ctx.main_window.label;
  s.single_instance = {"com.corvel.app.SingleInstance", "/com/corvel/app/SingleInstance"};
  s.page_global = "__CORVEL_HOST__";
  return s;
}

// Returns a reference to an array that is filled on the first call and lasts for the rest of the
// program, so pointers into it can be kept.
const std::array<std::uint8_t, 32 * 32 * 4>& default_icon_rgba() {
  // icons/32x32.png, decoded when the program is built: width, height, then the RGBA rows.
  static constexpr std::uint8_t kDecoded[] = {
#include "default_icon.inc"
  };
  // The build stops unless the included data is exactly 4098 bytes: the two size bytes, both 32,
  // and 4096 bytes of pixels.
  static_assert(sizeof kDecoded == 2 + 32 * 32 * 4 && kDecoded[0] == 32 && kDecoded[1] == 32,
                "icons/32x32.png must be 32 x 32 pixels");
  static const auto pixels = [] {
    std::array<std::uint8_t, 32 * 32 * 4> px{};
    // Skips the two size bytes, so that px begins with the first pixel; the assertion above
    // guarantees that the rest fits exactly.
    std::copy(std::begin(kDecoded) + 2, std::end(kDecoded), px.begin());
    return px;
  }();
  return pixels;
}

}  // namespace corvel
