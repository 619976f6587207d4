/*
 * Compares overlay origins with exact pixel values for fixed monitor rectangles, so a change in
 * margin or rounding shows at once. Corner placement takes an area as its left, top, right and
 * bottom edges, while the chat overlay takes an origin, a size and a scale. The positioning line
 * is compared as text, including how control characters are written.
 */
#include <gtest/gtest.h>

#include <string>

#include "overlay/placement.hpp"

namespace corvel {
namespace {

struct CornerCase {
  const char* corner;
  OverlayArea area;
  int w, h;
  OverlayPoint at;
};

TEST(OverlayCorner, PlacesEachCornerTwentyPixelsIn) {
  const OverlayArea screen{0, 0, 1920, 1080};
  // The last two values are edges, not a size. Top-right gives 4480 − 300 − 20 = 4160, and
  // bottom-left gives y = 1440 − 200 − 20 = 1220.
  const OverlayArea second{1920, 0, 1920 + 2560, 1440};
  const CornerCase cases[] = {
      {"top-right", screen, 400, 300, {1500, 20}},
      {"top-left", screen, 400, 300, {20, 20}},
      {"bottom-left", screen, 400, 300, {20, 760}},
      {"bottom-right", screen, 400, 300, {1500, 760}},
      // Unknown texts, other letter cases and stray spaces all mean bottom-right.
      {"center", screen, 400, 300, {1500, 760}},
      {"Top-Left", screen, 400, 300, {1500, 760}},
      {" top-left", screen, 400, 300, {1500, 760}},
      {"", screen, 400, 300, {1500, 760}},
      // A monitor right of the first one.
      {"top-right", second, 300, 200, {4160, 20}},
      {"bottom-left", second, 300, 200, {1940, 1220}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(overlay_corner_origin(c.corner, c.area, c.w, c.h), c.at) << '"' << c.corner << '"';
}

TEST(OverlayCorner, MarginIsNotScaledAndFallbackIsFullHd) {
  EXPECT_EQ(kOverlayMargin, 20);
  EXPECT_EQ(overlay_corner_origin("top-left", kOverlayFallbackArea, 1, 1), (OverlayPoint{20, 20}));
  // The unknown text means bottom-right: 1920 − 100 − 20 = 1800 and 1080 − 50 − 20 = 1010.
  EXPECT_EQ(overlay_corner_origin("x", kOverlayFallbackArea, 100, 50), (OverlayPoint{1800, 1010}));
}

TEST(OverlayPositioningLine, NamesCornerAreaSizeAndMargin) {
  EXPECT_EQ(
      overlay_positioning_line("top-right", {0, 0, 1920, 1080}, 400, 300),
      "[Overlay] Positioning 'top-right': area=(0,0)\u2192(1920,1080) overlay=400x300 margin=20");
  // The line repeats the corner text as given, even though this spelling is placed bottom-right.
  EXPECT_EQ(
      overlay_positioning_line("Top-Left", {-1280, 0, 0, 1024}, 100, 50),
      "[Overlay] Positioning 'Top-Left': area=(-1280,0)\u2192(0,1024) overlay=100x50 margin=20");
}

TEST(OverlayPositioningLine, StaysOneLineWhateverTheCornerText) {
  const std::string line = overlay_positioning_line("a\nb\r\x1b%s", {0, 0, 10, 10}, 1, 1);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.find('\r'), std::string::npos);
  // Control bytes come out as a backslash, x and two hex digits, while %s stays as it is and is
  // not taken as a format.
  EXPECT_NE(line.find("'a\\x0ab\\x0d\\x1b%s'"), std::string::npos) << line;
}

TEST(ChatOverlayPlacement, RightEdgeScaledMarginVerticallyCentred) {
  // 1920×1080 at scale 1: 1920 − (400 + 24), (1080 − 560) / 2.
  EXPECT_EQ(chat_overlay_origin(0, 0, 1920, 1080, 1.0, 400, 560), (OverlayPoint{1496, 260}));
  // 1.25 × 24 = 30; the margin is truncated, not rounded: 1.3 × 24 = 31.2 → 31.
  EXPECT_EQ(chat_overlay_origin(0, 0, 2400, 1350, 1.25, 500, 700), (OverlayPoint{1870, 325}));
  EXPECT_EQ(chat_overlay_origin(0, 0, 2000, 1000, 1.3, 400, 500), (OverlayPoint{1569, 250}));
  // Odd remainders round toward zero, also when the window is taller than the monitor.
  EXPECT_EQ(chat_overlay_origin(1920, 100, 1280, 1001, 2.0, 400, 560), (OverlayPoint{2752, 320}));
  // (501 − 600) / 2 = −49.5 becomes −49, where rounding down would give −50.
  EXPECT_EQ(chat_overlay_origin(0, 0, 800, 501, 1.0, 400, 600), (OverlayPoint{376, -49}));
}

}  // namespace
}  // namespace corvel
