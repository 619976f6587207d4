/*
 * Keeps a single chat window, found by its label, and switches it between shown and hidden. toggle
 * looks the window up each time, so no pointer is stored here, and each change of visibility is
 * followed by an event.
 */
#include "overlay/chat_overlay.hpp"

#include <cstdio>
#include <expected>
#include <string>

#include "overlay/overlay.hpp"
#include "overlay/placement.hpp"

namespace corvel::chat_overlay {
namespace {

std::expected<shell::Window*, std::string> build(shell::App& app) {
  auto w = app.create_window(floating_window_config(kChatOverlayLabel, "src/overlay/chat/chat.html",
                                                    "Corvel Chat", 400, 560, 320, 380));
  if (!w) return std::unexpected("Failed to create the chat overlay: " + w.error());
  return *w;
}

// Only a newly built window is placed; a hidden one keeps where the user left it.
void place(shell::Window& w) {
  // The window's own monitor is preferred, then the primary one. With neither, the window stays
  // where it was created.
  auto monitor = w.current_monitor();
  if (!monitor) monitor = shell::primary_monitor();
  if (!monitor) return;
  const auto [width, height] = w.outer_size();
  const OverlayPoint at = chat_overlay_origin(monitor->x, monitor->y, monitor->width,
                                              monitor->height, monitor->scale, width, height);
  w.set_outer_position(at.x, at.y);
}

}  // namespace

void hide(shell::App&, shell::Window& window) {
  window.hide();
  shell::emit("chatov://hidden", nullptr);
}

void toggle(shell::App& app) {
  shell::Window* w = app.window(kChatOverlayLabel);
  if (w && w->is_visible()) return hide(app, *w);
  if (!w) {
    auto built = build(app);
    if (!built) {
      std::fprintf(stderr, "[ChatOverlay] %s\n", built.error().c_str());
      std::fflush(stderr);
      return;
    }
    w = *built;
    // Placing comes before show, so the window does not appear in one spot and then jump to
    // another.
    place(*w);
  }
  w->show();
  w->focus();
  shell::emit("chatov://shown", nullptr);
}

}  // namespace corvel::chat_overlay
