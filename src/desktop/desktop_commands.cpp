// The page's close button, the desktop switches, resource statistics and the commands that
// only another platform backs with real work.
#include <cstdio>

#include "autostart/autostart.hpp"
#include "command_table.hpp"
#include "desktop/desktop_settings.hpp"
#include "desktop/desktop_state.hpp"
#include "desktop/main_window.hpp"
#include "desktop/resource_monitor.hpp"
#include "desktop/tray.hpp"
#include "desktop/window_manager.hpp"
#include "shell/process.hpp"
#include "shell/try.hpp"

namespace corvel {
namespace {

// Shared reply for commands that succeed with nothing to report; the page receives JSON null.
const OrderedJson kNull = OrderedJson(nullptr);

const char* text(bool b) {
  return b ? "true" : "false";
}

// The choice between hiding and exiting is made in handle_close_request, so the null reply matters
// only when the window is hidden or absent.
Result close_request(const CallContext&) {
  handle_close_request(*shell::app());
  return kNull;
}

Result get_close_to_tray(const CallContext&) {
  return OrderedJson(CLOSE_TO_TRAY.load(std::memory_order_relaxed));
}

// Stores the switch first, because save_desktop_settings takes its values from the atomics and not
// from an argument. A tray failure afterwards reaches the page as an error, but the switch stays
// on, and the close paths try the tray again before hiding.
Result set_close_to_tray(const CallContext& c) {
  SHELL_TRY(enabled, c.args.required<bool>("enabled"));
  CLOSE_TO_TRAY.store(enabled, std::memory_order_relaxed);
  save_desktop_settings();
  std::printf("[Desktop] Close to tray set to: %s\n", text(enabled));
  std::fflush(stdout);
  // Switching off leaves an existing tray icon alone; only switching on needs one.
  if (!enabled) return kNull;
  if (auto r = create_tray_icon(*shell::app()); !r) {
    std::fprintf(stderr, "[Desktop] Failed to create tray icon on enable: %s\n", r.error().c_str());
    std::fflush(stderr);
    return std::unexpected("Couldn't create the tray icon: " + r.error());
  }
  std::printf("[Desktop] Tray icon ensured (close_to_tray enabled at runtime)\n");
  std::fflush(stdout);
  return kNull;
}

Result get_start_minimized(const CallContext&) {
  return OrderedJson(START_MINIMIZED.load(std::memory_order_relaxed));
}

// Takes effect at the next reveal_main_window call; the window on screen now is not touched.
Result set_start_minimized(const CallContext& c) {
  SHELL_TRY(enabled, c.args.required<bool>("enabled"));
  START_MINIMIZED.store(enabled, std::memory_order_relaxed);
  save_desktop_settings();
  std::printf("[Desktop] Start minimized set to: %s\n", text(enabled));
  std::fflush(stdout);
  return kNull;
}

// Null both when no add-on has that name and when the one found is of another type, so callers
// must check before use.
shell::AutostartAddon* autostart() {
  return dynamic_cast<shell::AutostartAddon*>(shell::app()->addon("autostart"));
}

Result get_autostart_enabled(const CallContext&) {
  auto* a = autostart();
  if (!a) return std::unexpected("the autostart add-on is not registered");
  SHELL_TRY(enabled, a->is_enabled());
  return OrderedJson(enabled);
}

Result set_autostart_enabled(const CallContext& c) {
  SHELL_TRY(enabled, c.args.required<bool>("enabled"));
  auto* a = autostart();
  if (!a) return std::unexpected("the autostart add-on is not registered");
  SHELL_TRY(enabled ? a->enable() : a->disable());
  return kNull;
}

Result resource_stats(const CallContext&) {
  SHELL_TRY(stats, get_resource_stats());
  return to_json(stats);
}

Result spotify_track(const CallContext&) {
  return kNull;
}

// Arguments are read although nothing is shown, so a call without a title or body still fails as
// an error instead of returning false.
Result rich_notification(const CallContext& c) {
  SHELL_TRY(title, c.args.required<std::string>("title"));
  SHELL_TRY(body, c.args.required<std::string>("body"));
  SHELL_TRY(icon, c.args.optional<std::string>("iconUrl"));
  SHELL_TRY(link, c.args.optional<std::string>("deepLink"));
  (void)title, (void)body, (void)icon, (void)link;
  return OrderedJson(false);
}

// True means only that the settings program was started; a failed launch gives false rather than
// an error.
Result notification_settings(const CallContext&) {
  return OrderedJson(shell::spawn_detached({"gnome-control-center", "notifications"}).has_value());
}

Result microphone_settings(const CallContext&) {
  return OrderedJson(false);
}

// The arguments are checked first, so a malformed call gets the argument error and a well-formed
// one the platform error.
Result hotkey_set(const CallContext& c) {
  SHELL_TRY(vk, c.args.required<std::uint32_t>("vk"));
  SHELL_TRY(mods, c.args.required<std::uint32_t>("mods"));
  (void)vk, (void)mods;
  return std::unexpected("the keyboard hook is Windows-only");
}

Result ptt_start(const CallContext& c) {
  SHELL_TRY(vk, c.args.required<std::uint32_t>("vk"));
  (void)vk;
  return std::unexpected("the push-to-talk hook is Windows-only");
}

// Serves the clear and stop commands: the matching set and start commands always fail here, so
// there is nothing to undo.
Result nothing(const CallContext&) {
  return kNull;
}

// The colour is only validated: bad text is an error, while good text returns null and changes
// nothing.
Result frame_color(const CallContext& c) {
  SHELL_TRY(color, c.args.required<std::string>("color"));
  SHELL_TRY(validate_frame_color(color));
  return kNull;
}

}  // namespace

std::vector<CommandRow> desktop_commands() {
  return {
      {"handle_close_request", false, close_request},
      {"get_autostart_enabled", false, get_autostart_enabled},
      {"set_autostart_enabled", false, set_autostart_enabled},
      {"get_close_to_tray", false, get_close_to_tray},
      {"set_close_to_tray", false, set_close_to_tray},
      {"get_start_minimized", false, get_start_minimized},
      {"set_start_minimized", false, set_start_minimized},
      {"set_window_frame_color", false, frame_color},
      {"chat_overlay_hotkey_set", false, hotkey_set},
      {"chat_overlay_hotkey_clear", false, nothing},
      {"ptt_hook_start", false, ptt_start},
      {"ptt_hook_stop", false, nothing},
      {"open_microphone_settings", false, microphone_settings},
      {"open_notification_settings", false, notification_settings},
      {"show_rich_notification", true, rich_notification},
      {"get_resource_stats", true, resource_stats},
      {"get_spotify_track", true, spotify_track},
  };
}

}  // namespace corvel
