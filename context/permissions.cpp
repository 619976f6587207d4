#include "permissions.hpp"

#include <array>

namespace corvel {

shell::Permission check_permission(std::string_view key, std::string_view label, bool local) {
  static constexpr std::array<std::string_view, 4> kEventCommands = {
      "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten"};
  static constexpr std::array<std::string_view, 3> kWindows = {"main", "overlay", "chat-overlay"};
  shell::Permission p;
  if (!local) return p;
  bool window_ok = false;
  for (auto w : kWindows) window_ok |= w == label;
  bool cmd_ok = false;
  for (auto c : kEventCommands) cmd_ok |= c == key;
  p.allowed = window_ok && cmd_ok;
  return p;
}

}  // namespace corvel
