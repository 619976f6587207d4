#pragma once
// The window-state file: {"<label>":{"width","height","x","y","maximized"}}, logical pixels.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// A few windows' geometry; anything this large is not the file.
inline constexpr std::size_t kWindowStateMaxBytes = 4 * 1024 * 1024;

struct WindowGeometry {
  int width = 0, height = 0;
  int x = 0, y = 0;
  bool maximized = false;
};

// The windows of the file that carry a complete, sane entry; nothing for text that is not
// a JSON object (a NUL byte anywhere included).
std::map<std::string, WindowGeometry> parse_window_state(std::string_view text);
std::string format_window_state(const std::map<std::string, WindowGeometry>& windows);

struct WorkArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where a saved entry puts the window. A maximized entry whose normal size already fills the
// work area (earlier versions saved the maximized size as the normal one) would leave Restore
// nothing to do: its normal geometry becomes the default size centred on that work area.
WindowGeometry restored_geometry(const WindowGeometry& saved, const WorkArea& area,
                                 int default_width, int default_height);

}  // namespace shell
