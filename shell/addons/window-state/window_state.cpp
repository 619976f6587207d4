#include "window-state/window_state.hpp"

#include <gtk/gtk.h>

#include "shell/fs.hpp"

namespace shell {

std::filesystem::path WindowStateAddon::file_path(std::string_view identifier) {
  return xdg_base(DirKind::config) / identifier / ".window-state.json";
}

void WindowStateAddon::setup(App& app) {
  // An unreadable or malformed file is ignored: the windows keep their configured geometry.
  if (auto text = read_file(file_path(app.context().identifier), kWindowStateMaxBytes)) {
    for (auto& [label, g] : parse_window_state(*text))
      if (filter_(label)) saved_[label] = g;
  }
}

namespace {

bool on_some_monitor(int x, int y) {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return false;
  for (int i = 0, n = gdk_display_get_n_monitors(d); i < n; ++i) {
    GdkRectangle r;
    gdk_monitor_get_geometry(gdk_display_get_monitor(d, i), &r);
    if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) return true;
  }
  return false;
}

}  // namespace

void WindowStateAddon::on_window_created(App&, Window& window) {
  if (!filter_(window.label())) return;
  auto it = saved_.find(window.label());
  GtkWindow* w = window.gtk_window();
  if (it == saved_.end() || !w) return;
  const WindowGeometry& g = it->second;
  gtk_window_resize(w, g.width, g.height);
  // A position that no monitor shows any more would strand the window off screen.
  if (on_some_monitor(g.x, g.y)) {
    gtk_window_set_position(w, GTK_WIN_POS_NONE);
    gtk_window_move(w, g.x, g.y);
  }
  if (g.maximized) gtk_window_maximize(w);
}

std::expected<void, std::string> WindowStateAddon::save(App& app) {
  bool any = false;
  for (Window* window : app.windows()) {
    if (!filter_(window->label()) || !window->gtk_window()) continue;
    GtkWindow* w = window->gtk_window();
    any = true;
    // A hidden window reports stale geometry: keep what was last seen while it showed.
    if (!gtk_widget_get_visible(GTK_WIDGET(w)) && saved_.contains(window->label())) continue;
    WindowGeometry g =
        saved_.contains(window->label()) ? saved_[window->label()] : WindowGeometry{};
    g.maximized = gtk_window_is_maximized(w);
    // A maximized window keeps its normal size and place for the next unmaximize.
    if (!g.maximized || g.width <= 0) {
      gtk_window_get_size(w, &g.width, &g.height);
      gtk_window_get_position(w, &g.x, &g.y);
    }
    saved_[window->label()] = g;
  }
  if (!any) return {};  // e.g. a second launch that ends before any window exists
  const std::string& identifier = app.context().identifier;
  if (auto dir = private_dir(DirKind::config, identifier); !dir)
    return std::unexpected(dir.error());
  return write_file_atomic(file_path(identifier), format_window_state(saved_), 0644,
                           LinkPolicy::follow);
}

void WindowStateAddon::on_exit(App& app) {
  if (auto r = save(app); !r && report_) report_(r.error());
}

}  // namespace shell
