#include "host.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "deep-link/deep_link.hpp"
#include "desktop_settings.hpp"
#include "desktop_state.hpp"
#include "shell/fs.hpp"
#include "tray.hpp"
#include "window-state/window_state.hpp"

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

void report_window_state_error(const std::string& error) {
  std::fprintf(stderr, "[Desktop] Saving window state failed: %s\n", error.c_str());
  std::fflush(stderr);
}

void save_main_window_state(shell::App& app) {
  auto* addon = dynamic_cast<shell::WindowStateAddon*>(app.addon("window-state"));
  if (!addon) return;
  if (auto r = addon->save(app); !r) report_window_state_error(r.error());
  // Hidden and shown again, a centred window would be centred anew: pin where it is now.
  if (shell::Window* w = app.window("main"); w && w->gtk_window() && w->is_visible()) {
    int x = 0, y = 0;
    gtk_window_get_position(w->gtk_window(), &x, &y);
    gtk_window_set_position(w->gtk_window(), GTK_WIN_POS_NONE);
    gtk_window_move(w->gtk_window(), x, y);
  }
}

bool is_main_window_label(std::string_view label) { return label == "main"; }

void on_second_instance(shell::App& app, std::vector<std::string> argv, std::string) {
  // Only links of our scheme go on to the pages; nothing else of a second launch is used.
  if (auto* links = dynamic_cast<shell::DeepLinkAddon*>(app.addon("deep-link")))
    links->handle_args(argv);
  shell::post_main([] {
    if (shell::Window* w = shell::app()->window("main")) {
      w->show();
      w->focus();
    }
  });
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

void handle_close_request(shell::App& app) {
  shell::Window* w = app.window("main");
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

void load_desktop_settings() {
  auto path = desktop_settings_path();
  if (!path) return;
  auto text = shell::read_file(*path);
  if (!text) return;
  DesktopSettings s{CLOSE_TO_TRAY.load(std::memory_order_relaxed),
                    START_MINIMIZED.load(std::memory_order_relaxed)};
  if (!parse_desktop_settings(*text, s)) return;
  CLOSE_TO_TRAY.store(s.close_to_tray, std::memory_order_relaxed);
  START_MINIMIZED.store(s.start_minimized, std::memory_order_relaxed);
  std::printf("[Desktop] Loaded settings: close_to_tray=%s, start_minimized=%s\n",
              s.close_to_tray ? "true" : "false", s.start_minimized ? "true" : "false");
  std::fflush(stdout);
}

void save_desktop_settings() {
  auto path = desktop_settings_path();
  if (!path) return;
  DesktopSettings s{CLOSE_TO_TRAY.load(std::memory_order_relaxed),
                    START_MINIMIZED.load(std::memory_order_relaxed)};
  if (auto r = write_desktop_settings(*path, s); !r) {
    std::fprintf(stderr, "[Desktop] Saving settings failed: %s\n", r.error().c_str());
    std::fflush(stderr);
  }
}

std::expected<void, std::string> create_tray_icon(shell::App& app) {
  if (TRAY_CREATED.load(std::memory_order_relaxed)) return {};
  auto r = build_tray_icon(app);
  if (r) TRAY_CREATED.store(true, std::memory_order_relaxed);
  return r;
}

namespace {

bool own_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && g_str_has_prefix(uri, "app://localhost/");
}

// Capture and device lists are for the program's own pages only.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* req, gpointer) {
  const bool media = WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(req);
  const bool devices = WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(req);
  if (!media && !devices) return FALSE;
  if (!own_page(view)) {
    webkit_permission_request_deny(req);
    return TRUE;
  }
  if (media) {
    std::printf("[Linux] Granting WebKit capture-device permission request\n");
    std::fflush(stdout);
  }
  webkit_permission_request_allow(req);
  return TRUE;
}

}  // namespace

std::expected<void, std::string> enable_linux_media(shell::Window& main) {
  WebKitWebView* view = main.web_view();
  if (!view) return std::unexpected("the main window holds no web view");
  if (WebKitSettings* settings = webkit_web_view_get_settings(view)) {
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_webrtc(settings, TRUE);
    webkit_settings_set_enable_mediasource(settings, TRUE);
#ifdef CORVEL_TEST_HOOKS
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
#endif
    std::printf("[Linux] WebKit MediaStream + WebRTC enabled\n");
  } else {
    std::fprintf(stderr, "[Linux] WebKit exposed no settings object — voice will not work\n");
  }
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  std::fflush(stdout);
  return {};
}

}  // namespace corvel
