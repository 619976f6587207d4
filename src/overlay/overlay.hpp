#pragma once
// The voice overlay window: built on first show, placed in a corner, never destroyed.
// Main-thread functions; the commands reach them through shell::query_main.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "labels.hpp"
#include "shell/shell.hpp"

namespace corvel {

// What both overlays share: built hidden, resizable, transparent, frameless, on top, out of the
// task bar, and deaf to dropped files.
shell::WindowConfig floating_window_config(std::string_view label, std::string_view page,
                                           std::string_view title, int width, int height,
                                           int min_width, int min_height);

// The existing overlay window, or a newly built hidden one.
std::expected<shell::Window*, std::string> ensure_overlay(shell::App& app);

// Places the existing overlay in a corner (no position: leaves it where it is) and, with
// show, announces the corner and shows it without focus. No window: nothing to do.
std::expected<void, std::string> overlay_place(shell::App& app,
                                               const std::optional<std::string>& position,
                                               bool show);

// A plain show: the window is built not to take focus when mapped, and stays on top.
std::expected<void, std::string> show_overlay_without_stealing_focus(shell::Window& window);

}  // namespace corvel
