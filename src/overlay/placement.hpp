#pragma once
// Placement arithmetic of the two overlay windows; no display needed.
#include <string>
#include <string_view>

namespace corvel {

// A screen area in physical pixels: left and top inclusive, right and bottom exclusive.
struct OverlayArea {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct OverlayPoint {
  int x = 0, y = 0;
  bool operator==(const OverlayPoint&) const = default;
};

inline constexpr int kOverlayMargin = 20;  // physical pixels, not scaled
inline constexpr OverlayArea kOverlayFallbackArea{0, 0, 1920, 1080};
inline constexpr int kChatOverlayRightMargin = 24;  // logical pixels, times the scale factor

// Top-left corner of a w×h window in one corner of the area. The corner text is compared
// exactly; any text other than the three named corners means bottom-right.
OverlayPoint overlay_corner_origin(std::string_view corner, OverlayArea area, int w, int h);

// The placement line, without its newline. Control characters of the corner text are
// escaped so the diagnostic stays one line.
std::string overlay_positioning_line(std::string_view corner, OverlayArea area, int w, int h);

// The chat overlay's place on a monitor at (mx, my) of mw×mh with scale s: at the right edge,
// s × 24 (truncated) pixels in, centred vertically.
OverlayPoint chat_overlay_origin(int mx, int my, int mw, int mh, double scale, int w, int h);

}  // namespace corvel
