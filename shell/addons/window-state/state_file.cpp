/*
 * Turns the text of the window-state file into a map of geometries by label and back, and adjusts
 * a saved geometry to a monitor's work area. Parsing is lenient per entry: a bad one is dropped
 * and the others stay, while text that isn't an object gives an empty map. Formatting writes the
 * same five keys that parsing demands, so the two must change together. None of the functions
 * touches a file or a window; callers pass in text and sizes.
 */
#include "window-state/state_file.hpp"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

namespace shell {
namespace {

std::optional<int> int_member(const nlohmann::json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number_integer()) return std::nullopt;
  // Read wide and compared before the cast, so 3000000000 is refused instead of being narrowed to
  // some other int.
  auto v = it->get<long long>();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

std::map<std::string, WindowGeometry> parse_window_state(std::string_view text) {
  std::map<std::string, WindowGeometry> out;
  // The JSON lexer takes a NUL byte for the end of the text; in a file it is no JSON.
  if (text.find('\0') != std::string_view::npos) return out;
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // test catches.
  auto v = nlohmann::json::parse(text, nullptr, false);
  if (v.is_discarded() || !v.is_object()) return out;
  for (const auto& [label, entry] : v.items()) {
    if (!entry.is_object()) continue;
    auto w = int_member(entry, "width"), h = int_member(entry, "height");
    auto x = int_member(entry, "x"), y = int_member(entry, "y");
    auto m = entry.find("maximized");
    // Sizes must be positive, but x and y may be negative: a monitor left of or above the primary
    // one can have such coordinates.
    if (!w || !h || !x || !y || *w <= 0 || *h <= 0 || m == entry.end() || !m->is_boolean())
      continue;
    out[label] = WindowGeometry{*w, *h, *x, *y, m->get<bool>()};
  }
  return out;
}

std::string format_window_state(const std::map<std::string, WindowGeometry>& windows) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [label, g] : windows) {
    nlohmann::ordered_json e;
    e["width"] = g.width;
    e["height"] = g.height;
    e["x"] = g.x;
    e["y"] = g.y;
    e["maximized"] = g.maximized;
    j[label] = std::move(e);
  }
  return j.dump();
}

WindowGeometry restored_geometry(const WindowGeometry& saved, const WorkArea& area,
                                 int default_width, int default_height) {
  // Both dimensions must reach the work area for the entry to be replaced; a window as wide as the
  // area but lower keeps its saved size.
  if (!saved.maximized || area.width <= 0 || area.height <= 0 || saved.width < area.width ||
      saved.height < area.height)
    return saved;
  WindowGeometry g = saved;
  g.width = std::min(default_width, area.width);
  g.height = std::min(default_height, area.height);
  // Half of the spare room goes before the window: an area at x = 0, 1920 wide, with a default
  // width of 800 gives x = 560. The maximized flag stays set from the copy.
  g.x = area.x + (area.width - g.width) / 2;
  g.y = area.y + (area.height - g.height) / 2;
  return g;
}

}  // namespace shell
