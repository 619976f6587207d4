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

GdkMonitor* monitor_at(int x, int y) {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return nullptr;
  for (int i = 0, n = gdk_display_get_n_monitors(d); i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(d, i);
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) return m;
  }
  return nullptr;
}

// Maximized, full screen, tiled or minimised windows don't show the geometry Restore returns to.
constexpr int kNotNormal =
    GDK_WINDOW_STATE_WITHDRAWN | GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED |
    GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED | GDK_WINDOW_STATE_TOP_TILED |
    GDK_WINDOW_STATE_RIGHT_TILED | GDK_WINDOW_STATE_BOTTOM_TILED | GDK_WINDOW_STATE_LEFT_TILED;

struct Tracked {
  std::map<std::string, WindowGeometry>* normal;
  std::string label;
};

WindowGeometry current_geometry(GtkWindow* w) {
  WindowGeometry g;
  gtk_window_get_size(w, &g.width, &g.height);
  gtk_window_get_position(w, &g.x, &g.y);
  return g;
}

// Run before the window's own handler, which ends the emission. Window managers mark a window
// maximized before they give it the new size, so the size seen here in the normal state is one.
gboolean note_normal_geometry(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* t = static_cast<Tracked*>(data);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (!gdk || !gtk_widget_get_visible(widget) || (gdk_window_get_state(gdk) & kNotNormal))
    return FALSE;
  (*t->normal)[t->label] = current_geometry(GTK_WINDOW(widget));
  return FALSE;
}

}  // namespace

void WindowStateAddon::on_window_created(App&, Window& window) {
  if (!filter_(window.label())) return;
  GtkWindow* w = window.gtk_window();
  if (!w) return;
  // Every move or resize of the window in its normal state is the geometry to keep, so a
  // window saved while maximized still comes back to a real size on Restore.
  g_signal_connect_data(
      w, "configure-event", G_CALLBACK(note_normal_geometry), new Tracked{&normal_, window.label()},
      +[](gpointer data, GClosure*) { delete static_cast<Tracked*>(data); }, GConnectFlags{});
  auto it = saved_.find(window.label());
  if (it == saved_.end()) return;
  WindowGeometry g = it->second;
  // A position that no monitor shows any more would strand the window off screen.
  GdkMonitor* monitor = monitor_at(g.x, g.y);
  if (monitor) {
    GdkRectangle r;
    gdk_monitor_get_workarea(monitor, &r);
    int dw = 0, dh = 0;
    gtk_window_get_default_size(w, &dw, &dh);
    g = restored_geometry(g, {r.x, r.y, r.width, r.height}, dw, dh);
    it->second = g;
  }
  gtk_window_resize(w, g.width, g.height);
  if (monitor) {
    gtk_window_set_position(w, GTK_WIN_POS_NONE);
    gtk_window_move(w, g.x, g.y);
    // Shown maximized, the window reports no normal geometry until it is restored once.
    normal_[window.label()] = g;
  }
  if (g.maximized) gtk_window_maximize(w);
}

std::expected<void, std::string> WindowStateAddon::save(App& app) {
  bool any = false;
  for (Window* window : app.windows()) {
    if (!filter_(window->label()) || !window->gtk_window()) continue;
    GtkWindow* w = window->gtk_window();
    const std::string& label = window->label();
    any = true;
    // A hidden window reports stale geometry: keep what was last seen while it showed.
    if (!gtk_widget_get_visible(GTK_WIDGET(w)) && saved_.contains(label)) continue;
    WindowGeometry g;
    if (auto n = normal_.find(label); n != normal_.end())
      g = n->second;
    else if (gtk_window_is_maximized(w) && saved_.contains(label))
      g = saved_[label];
    else
      g = current_geometry(w);
    g.maximized = gtk_window_is_maximized(w);
    saved_[label] = g;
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
