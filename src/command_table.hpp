#pragma once
// The program's command table: a few rows of its own and every area's rows.
#include <vector>

#include "dispatch.hpp"

namespace corvel {

std::vector<CommandRow> command_table();

// Each area's rows, in its *_commands.cpp.
std::vector<CommandRow> desktop_commands();
std::vector<CommandRow> overlay_commands();
std::vector<CommandRow> game_commands();
std::vector<CommandRow> scanner_commands();
std::vector<CommandRow> update_commands();

}  // namespace corvel
