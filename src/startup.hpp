#pragma once
// Start-up steps that need no display.
#include <functional>

#include "app_context.hpp"

namespace corvel {

// Sets the web view's environment; a failed setenv is fatal.
void prepare_environment();

// Runs the builder on a one-off thread with an 8 MiB stack and joins it. Exits with 101
// when the builder fails, and fatally when the thread cannot be made.
AppContext create_context(const std::function<AppContext()>& builder);

[[noreturn]] void fatal(const std::string& message);

}  // namespace corvel
