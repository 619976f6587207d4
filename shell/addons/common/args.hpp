/*
 * Typed lookups in a command's JSON arguments, and the texts for refusing them. The readers give
 * nullopt both for an absent key and for a value of another type, so a caller that must tell these
 * apart has to look at the JSON itself.
 */
#pragma once
// Reading an add-on command's arguments; a wrong type answers the shell's usual error text.
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.hpp"

namespace shell::args {

inline std::optional<std::string> str(const Json& a, const char* key) {
  auto it = a.find(key);
  if (it == a.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}
// Nothing is converted: 0, 1 and "true" all give nullopt.
inline std::optional<bool> boolean(const Json& a, const char* key) {
  auto it = a.find(key);
  if (it == a.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}
// Integers are accepted too and widened to double, so 3 reads as 3.0.
inline std::optional<double> number(const Json& a, const char* key) {
  auto it = a.find(key);
  if (it == a.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}
inline std::string invalid(std::string_view key, std::string_view command, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(why);
}
inline std::string missing(std::string_view key, std::string_view command) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

}  // namespace shell::args
