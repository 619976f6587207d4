#pragma once
// The start-with-session launcher entry: its place and its Desktop Entry text.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace shell {

// $XDG_CONFIG_HOME/autostart/<file_name>.desktop
std::filesystem::path autostart_entry_path(std::string_view file_name);

// One Exec= argument, quoted so that no character of the path acts as a field code,
// a shell character or an escape; fails for a path holding a control character.
std::expected<std::string, std::string> desktop_exec_quote(std::string_view program);

std::expected<std::string, std::string> autostart_entry_text(std::string_view app_name,
                                                             std::string_view program);

}  // namespace shell
