/*
 * Supplies update hooks that do nothing, so a launch goes straight on to its continuation; only
 * the integrations hook does real work.
 */
#include "subsystems.hpp"

#include "integrations/integrations.hpp"

namespace corvel {
const integrations::Host& integrations_host();
}

namespace corvel {

void register_updater_state(shell::App&) {}
void integrations_init(shell::App&) { integrations::init(integrations_host()); }
bool install_kind_self_updating() { return false; }
void run_launch_update(shell::App& app, std::function<void(shell::App&)> continuation) {
  continuation(app);
}
void start_background_updates(shell::App&) {}

}  // namespace corvel
