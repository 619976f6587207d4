#pragma once
// The tray icon: a status-notifier item through the indicator library, loaded at run time.
#include <expected>
#include <string>
#include <string_view>

#include "shell/shell.hpp"

namespace corvel {

// Builds the icon once (TRAY_CREATED); later calls succeed at once. Fails when no tray host
// watches the session bus, so no window is hidden with nothing to bring it back.
std::expected<void, std::string> create_tray_icon(shell::App& app);

// Builds and registers the icon with its show / quit menu; the caller keeps TRAY_CREATED.
std::expected<void, std::string> build_tray_icon(shell::App& app);

void on_tray_menu_event(shell::App& app, std::string_view id);

}  // namespace corvel
