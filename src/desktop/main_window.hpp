#pragma once
// Pieces of the host shared by the start-up, the command table and the close paths.
#include <expected>
#include <string>
#include <vector>

#include "dispatch.hpp"
#include "shell/shell.hpp"

namespace corvel {

void reveal_main_window(shell::App& app);
void save_main_window_state(shell::App& app);
void handle_close_request(shell::App& app);
// Both close paths, before hiding to the tray; exits when no tray can be made.
void ensure_tray_before_hiding(shell::App& app);

// Desktop integration entry points used by setup and the close paths.
void load_desktop_settings();
std::expected<void, std::string> create_tray_icon(shell::App& app);
std::expected<void, std::string> enable_linux_media(shell::Window& main);
void save_desktop_settings();
void on_second_instance(shell::App& app, std::vector<std::string> argv, std::string cwd);
bool is_main_window_label(std::string_view label);
void report_window_state_error(const std::string& error);

// The program's own commands, and the rows forwarded to the other subsystems.
std::vector<CommandRow> command_table();
std::vector<CommandRow> game_commands();
std::vector<CommandRow> desktop_commands();
std::vector<CommandRow> update_commands();
std::vector<CommandRow> overlay_commands();

}  // namespace corvel
