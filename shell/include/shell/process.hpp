#pragma once
#include <expected>
#include <string>
#include <vector>

namespace shell {

// Starts argv[0] (looked up on PATH) without a shell; the child is reaped by the shell.
std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv);

// Hands a URL to the desktop's opener: wslview first under WSL, then xdg-open,
// gio open, gnome-open, kde-open. Fails with the last opener's error when none starts.
std::expected<void, std::string> open_url(const std::string& url);

}  // namespace shell
