#pragma once
// Shortcut texts ("Shift+Backquote", "CommandOrControl+K", "F13") as X11 keysyms and masks.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace shell {

struct Accelerator {
  unsigned long keysym = 0;
  unsigned int modifiers = 0;  // X11 masks: Shift 1, Control 4, Mod1 (Alt) 8, Mod4 (Super) 64
  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

std::expected<Accelerator, std::string> parse_accelerator(std::string_view text);

}  // namespace shell
