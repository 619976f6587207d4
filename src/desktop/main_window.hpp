#pragma once
// The main window: its reveal at start-up, its close paths and a second launch's call.
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.hpp"

namespace corvel {

void reveal_main_window(shell::App& app);
void save_main_window_state(shell::App& app);
void report_window_state_error(const std::string& error);
bool is_main_window_label(std::string_view label);
void on_second_instance(shell::App& app, std::vector<std::string> argv, std::string cwd);

// The window manager's close button: hides to the tray when close-to-tray is on, else exits.
void on_main_window_event(shell::App& app, shell::Window& window, shell::WindowEvent& ev);
// The page's own close button, with the same choice.
void handle_close_request(shell::App& app);
// Both close paths, before hiding to the tray; exits when no tray can be made.
void ensure_tray_before_hiding(shell::App& app);

}  // namespace corvel
