/*
 * Builds the floating windows' common configuration and manages the voice overlay, which is looked
 * up by label on each call. ensure_overlay must run before overlay_place if the window may not
 * exist yet, since placing never creates it. Placing measures the window, computes a corner on the
 * primary monitor, moves the window and only then shows it.
 */
#include "overlay/overlay.hpp"

#include <cstdio>

#include "overlay/placement.hpp"

namespace corvel {

shell::WindowConfig floating_window_config(std::string_view label, std::string_view page,
                                           std::string_view title, int width, int height,
                                           int min_width, int min_height) {
  shell::WindowConfig cfg;
  cfg.label = std::string(label);
  cfg.url = std::string(page);
  cfg.title = std::string(title);
  cfg.width = width;
  cfg.height = height;
  cfg.min_width = min_width;
  cfg.min_height = min_height;
  cfg.resizable = true;
  // Starting hidden gives callers time to set the position before the first show.
  cfg.visible = false;
  cfg.transparent = true;
  cfg.decorations = false;
  cfg.always_on_top = true;
  cfg.skip_taskbar = true;
  cfg.drag_drop = false;
  return cfg;
}

std::expected<shell::Window*, std::string> ensure_overlay(shell::App& app) {
  if (shell::Window* w = app.window(kOverlayLabel)) return w;
  auto cfg = floating_window_config(kOverlayLabel, "src/overlay/overlay.html", "Corvel Overlay",
                                    400, 300, 100, 50);
  cfg.focus = false;  // shown over a game without taking its keyboard
  auto w = app.create_window(cfg);
  if (!w) return std::unexpected("Failed to create the overlay window: " + w.error());
  return *w;
}

std::expected<void, std::string> show_overlay_without_stealing_focus(shell::Window& window) {
  window.show();
  return {};
}

std::expected<void, std::string> overlay_place(shell::App& app,
                                               const std::optional<std::string>& position,
                                               bool show) {
  shell::Window* w = app.window(kOverlayLabel);
  // A missing window counts as success, so a position request before the first show has no effect
  // and is not remembered.
  if (!w) return {};
  if (!position)
    return show ? show_overlay_without_stealing_focus(*w) : std::expected<void, std::string>{};

  const auto [width, height] = w->outer_size();
  OverlayArea area = kOverlayFallbackArea;
  // OverlayArea wants edges, not sizes: a monitor at x 1920 with width 2560 gives left 1920 and
  // right 4480. Without a monitor the fallback area stays.
  if (auto m = shell::primary_monitor()) area = {m->x, m->y, m->x + m->width, m->y + m->height};
  std::printf("%s\n", overlay_positioning_line(*position, area, width, height).c_str());
  std::fflush(stdout);

  const OverlayPoint at = overlay_corner_origin(*position, area, width, height);
  w->set_outer_position(at.x, at.y);
  if (!show) return {};
  // The page hears of the corner only when the overlay is being shown; a move alone is silent.
  shell::emit("overlay://set-position", shell::OrderedJson(*position));
  return show_overlay_without_stealing_focus(*w);
}

}  // namespace corvel
