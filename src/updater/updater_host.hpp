#pragma once
// The program's one updater: its shared state, start-up's calls and the launch update screen.
#include <functional>
#include <memory>

#include "shell/shell.hpp"
#include "updater/updater.hpp"

namespace corvel {

// Made on first use; events go to every web view.
std::shared_ptr<updater::App> updater_app();

void register_updater_state(shell::App& app);
bool install_kind_self_updating();
void run_launch_update(shell::App& app, std::function<void(shell::App&)> continuation);
void start_background_updates(shell::App& app);

}  // namespace corvel
