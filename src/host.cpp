/*
 * Decides how the main window appears at start and what a close request does to it. With
 * CLOSE_TO_TRAY set the window is hidden, otherwise the process exits. The create_tray_icon
 * defined here always fails, so hiding needs TRAY_CREATED to be true beforehand.
 */
#include "host.hpp"

#include <cstdio>

#include "desktop_state.hpp"

namespace corvel {

void reveal_main_window(shell::App& app) {
  shell::Window* w = app.window("main");
  if (!w) return;
  if (START_MINIMIZED.load(std::memory_order_relaxed)) {
    w->minimize();
    std::printf("[Desktop] Started minimized\n");
  } else {
    w->unminimize();
    w->show();
    w->focus();
  }
  std::fflush(stdout);
}

// Does nothing here; handle_close_request still calls it before hiding the window.
void save_main_window_state(shell::App&) {}

void handle_close_request(shell::App& app) {
  shell::Window* w = app.window("main");
  if (!w) return;
  if (CLOSE_TO_TRAY.load(std::memory_order_relaxed)) {
    // A window hidden without an icon could not be brought back, so a failed creation ends the
    // process instead.
    if (!TRAY_CREATED.load(std::memory_order_relaxed)) {
      if (auto r = create_tray_icon(app); !r) {
        std::fprintf(stderr,
                     "[Desktop] Tray create-on-close failed: %s — closing normally to avoid "
                     "stranding the window\n",
                     r.error().c_str());
        shell::exit(0);
      }
    }
    save_main_window_state(app);
    w->hide();
    std::printf("[Desktop] Custom close → hidden to tray\n");
    std::fflush(stdout);
    return;
  }
  std::printf("[Desktop] Custom close → exiting app\n");
  shell::exit(0);
}

void load_desktop_settings() {}

std::expected<void, std::string> create_tray_icon(shell::App&) {
  return std::unexpected("no status-notifier tray is available");
}

std::expected<void, std::string> enable_linux_media(shell::Window&) { return {}; }

}  // namespace corvel
