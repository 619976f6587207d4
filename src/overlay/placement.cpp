/*
 * Computes window origins and the diagnostic line from plain integers, with no state and no window
 * calls. Results are not clamped, so a window larger than its area can start outside it.
 */
#include "overlay/placement.hpp"

#include <cstdio>

namespace corvel {

OverlayPoint overlay_corner_origin(std::string_view corner, OverlayArea a, int w, int h) {
  const int m = kOverlayMargin;
  if (corner == "top-left") return {a.left + m, a.top + m};
  if (corner == "top-right") return {a.right - w - m, a.top + m};
  if (corner == "bottom-left") return {a.left + m, a.bottom - h - m};
  // With the area 0,0 to 1920,1080 and a 400x300 window this gives (1500, 760).
  return {a.right - w - m, a.bottom - h - m};
}

namespace {
std::string one_line(std::string_view text) {
  std::string out;
  // The unsigned type keeps UTF-8 bytes of 0x80 and above from comparing as negative and being
  // escaped. A newline becomes the four characters \x0a.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
}  // namespace

std::string overlay_positioning_line(std::string_view corner, OverlayArea a, int w, int h) {
  auto n = [](int v) { return std::to_string(v); };
  return "[Overlay] Positioning '" + one_line(corner) + "': area=(" + n(a.left) + "," + n(a.top) +
         ")\u2192(" + n(a.right) + "," + n(a.bottom) + ") overlay=" + n(w) + "x" + n(h) +
         " margin=" + n(kOverlayMargin);
}

OverlayPoint chat_overlay_origin(int mx, int my, int mw, int mh, double scale, int w, int h) {
  // At scale 1.5 the margin is 36; a 600x840 window on a 1920x1080 monitor at 0,0 then lands at
  // (1284, 120).
  const int margin = static_cast<int>(scale * kChatOverlayRightMargin);
  return {mx + mw - (w + margin), my + (mh - h) / 2};
}

}  // namespace corvel
