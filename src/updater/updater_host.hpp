#pragma once
// Start-up's calls into game integrations and the updater.
#include <functional>

#include "shell/shell.hpp"

namespace corvel {

void register_updater_state(shell::App& app);
void integrations_init(shell::App& app);
bool install_kind_self_updating();
void run_launch_update(shell::App& app, std::function<void(shell::App&)> continuation);
void start_background_updates(shell::App& app);

}  // namespace corvel
