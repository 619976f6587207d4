/*
 * Decides what the main window does at start-up, on a close request and when the program is
 * launched again. Both close paths follow CLOSE_TO_TRAY: when it is off they exit, otherwise they
 * make sure of a tray icon, save the window state and hide the window, in that order. Code that
 * looks the window up by label leaves it out quietly when it is gone.
 */
#include "desktop/main_window.hpp"

#include <gtk/gtk.h>

#include <cstdio>

#include "deep-link/deep_link.hpp"
#include "desktop/desktop_settings.hpp"
#include "desktop/desktop_state.hpp"
#include "desktop/tray.hpp"
#include "labels.hpp"
#include "window-state/window_state.hpp"

namespace corvel {

void reveal_main_window(shell::App& app) {
  shell::Window* w = app.window(kMainLabel);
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

void report_window_state_error(const std::string& error) {
  std::fprintf(stderr, "[Desktop] Saving window state failed: %s\n", error.c_str());
  std::fflush(stderr);
}

// Call this before hiding the window, because the position is pinned only while it is visible.
void save_main_window_state(shell::App& app) {
  auto* addon = dynamic_cast<shell::WindowStateAddon*>(app.addon("window-state"));
  if (!addon) return;
  // A failed save is only reported, and the position is still pinned below.
  if (auto r = addon->save(app); !r) report_window_state_error(r.error());
  // Hidden and shown again, a centred window would be centred anew: pin where it is now.
  if (shell::Window* w = app.window(kMainLabel); w && w->gtk_window() && w->is_visible()) {
    int x = 0, y = 0;
    gtk_window_get_position(w->gtk_window(), &x, &y);
    gtk_window_set_position(w->gtk_window(), GTK_WIN_POS_NONE);
    gtk_window_move(w->gtk_window(), x, y);
  }
}

bool is_main_window_label(std::string_view label) { return label == kMainLabel; }

void on_second_instance(shell::App& app, std::vector<std::string> argv, std::string) {
  // Only links of our scheme go on to the pages; nothing else of a second launch is used.
  if (auto* links = dynamic_cast<shell::DeepLinkAddon*>(app.addon("deep-link")))
    links->handle_args(argv);
  // The window is looked up inside the posted task, not captured, since it may be gone by the time
  // the task runs.
  shell::post_main([] {
    if (shell::Window* w = shell::app()->window(kMainLabel)) {
      w->show();
      w->focus();
    }
  });
  // Escaping keeps a newline in an argument from splitting the log line.
  std::printf("[Deep Link] Second-instance argv: %s\n", format_argv(argv).c_str());
  std::fflush(stdout);
}

void ensure_tray_before_hiding(shell::App& app) {
  // Hidden with no tray, nothing could bring the window back: close for real instead.
  if (auto r = create_tray_icon(app); !r) {
    std::fprintf(stderr,
                 "[Desktop] Tray create-on-close failed: %s — closing normally to avoid "
                 "stranding the window\n",
                 r.error().c_str());
    shell::exit(0);
  }
}

// Other kinds of event, and close requests from other windows, pass through untouched.
void on_main_window_event(shell::App& app, shell::Window& window, shell::WindowEvent& ev) {
  if (ev.kind != shell::WindowEventKind::close_requested || window.label() != kMainLabel) return;
  if (!CLOSE_TO_TRAY.load(std::memory_order_relaxed)) {
    std::printf("[Desktop] Main window closed, exiting app\n");
    shell::exit(0);
  }
  ensure_tray_before_hiding(app);
  // Tells the sender of the event not to close the window, which is hidden below instead.
  ev.prevent_close = true;
  save_main_window_state(app);
  window.hide();
  std::printf("[Desktop] Window hidden to tray instead of closing\n");
  std::fflush(stdout);
}

// The page asks by command, so unlike the event path there is no pending close to cancel.
void handle_close_request(shell::App& app) {
  shell::Window* w = app.window(kMainLabel);
  if (!w) return;
  if (CLOSE_TO_TRAY.load(std::memory_order_relaxed)) {
    ensure_tray_before_hiding(app);
    save_main_window_state(app);
    w->hide();
    std::printf("[Desktop] Custom close → hidden to tray\n");
    std::fflush(stdout);
    return;
  }
  std::printf("[Desktop] Custom close → exiting app\n");
  shell::exit(0);
}

}  // namespace corvel
