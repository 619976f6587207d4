#pragma once
// The chat overlay window: built and placed by the first toggle, hidden and shown in place
// afterwards, destroyed by close. Main-thread functions.
#include <string_view>

#include "labels.hpp"
#include "shell/shell.hpp"

namespace corvel {

namespace chat_overlay {

// Visible: hide it and announce chatov://hidden. Hidden: show it where it was, focus it and
// announce chatov://shown. Missing: build it at the right edge of its monitor first; a build
// failure is reported on standard error and nothing else happens.
void toggle(shell::App& app);

// Hides the window and announces chatov://hidden.
void hide(shell::App& app, shell::Window& window);

}  // namespace chat_overlay
}  // namespace corvel
