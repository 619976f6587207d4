#pragma once
// The program's handle on the integrations: the shell's folders and task runtime, and events
// to every web view.
#include "integrations/integrations.hpp"
#include "shell/shell.hpp"

namespace corvel {

const integrations::Host& integrations_host();

// Start-up's call: loads the integrations file and starts the receiver when one is installed.
void integrations_init(shell::App& app);

}  // namespace corvel
