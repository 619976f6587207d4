#pragma once
// Capture and WebRTC in the main web view, and who may use the capture devices.
#include <expected>
#include <string>

#include "shell/shell.hpp"

namespace corvel {

// Switches on media streams, WebRTC and media source, and answers the view's capture and
// device-list requests: granted to the program's own pages, refused to any other.
std::expected<void, std::string> enable_linux_media(shell::Window& main);

}  // namespace corvel
