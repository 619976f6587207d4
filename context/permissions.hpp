#pragma once
#include <string_view>

#include "shell/shell.hpp"

namespace corvel {

// Decides whether a window may call a plugin: command, and with which scopes.
shell::Permission check_permission(std::string_view key, std::string_view label, bool local);

}  // namespace corvel
