#pragma once
// The tray icon: a status-notifier item through the indicator library, loaded at run time.
#include <expected>
#include <string>
#include <string_view>

#include "shell/shell.hpp"

namespace corvel {

// Builds and registers the icon with its show / quit menu; the caller keeps TRAY_CREATED.
std::expected<void, std::string> build_tray_icon(shell::App& app);

void on_tray_menu_event(shell::App& app, std::string_view id);

}  // namespace corvel
