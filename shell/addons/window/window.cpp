// plugin:window|...: queries and changes of the calling window or of the one named by `label`.
#include <gtk/gtk.h>

#include <array>
#include <string_view>

#include "addons.hpp"
#include "common/args.hpp"

namespace shell {
namespace {

constexpr std::array<std::string_view, 4> kReservedLabels = {"main", "overlay", "chat-overlay",
                                                             "updater"};
constexpr std::string_view kAppPrefix = "app://localhost/";

int scale_of(GtkWindow* w) {
  return gtk_widget_get_scale_factor(GTK_WIDGET(w));
}

OrderedJson monitor_json(GdkMonitor* m) {
  if (!m) return nullptr;
  GdkRectangle g, work;
  gdk_monitor_get_geometry(m, &g);
  gdk_monitor_get_workarea(m, &work);
  const int s = gdk_monitor_get_scale_factor(m);
  const char* model = gdk_monitor_get_model(m);
  OrderedJson j;
  j["name"] = model ? OrderedJson(model) : OrderedJson(nullptr);
  j["size"] = {{"width", g.width * s}, {"height", g.height * s}};
  j["position"] = {{"x", g.x * s}, {"y", g.y * s}};
  j["workArea"] = {{"position", {{"x", work.x * s}, {"y", work.y * s}}},
                   {"size", {{"width", work.width * s}, {"height", work.height * s}}}};
  j["scaleFactor"] = s;
  return j;
}

OrderedJson xy(int x, int y) {
  return {{"x", x}, {"y", y}};
}
OrderedJson wh(int w, int h) {
  return {{"width", w}, {"height", h}};
}

GdkWindowState state_of(GtkWindow* w) {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
  return gw ? gdk_window_get_state(gw) : static_cast<GdkWindowState>(0);
}

// A value given as {type: "Logical"|"Physical", ...}; physical values are divided by the scale.
std::optional<std::pair<int, int>> logical_pair(const Json& args, const char* a, const char* b,
                                                int scale) {
  auto it = args.find("value");
  if (it == args.end() || !it->is_object()) return std::nullopt;
  auto x = args::number(*it, a), y = args::number(*it, b);
  if (!x || !y) return std::nullopt;
  const bool physical = args::str(*it, "type").value_or("Logical") == "Physical";
  const double d = physical ? scale : 1;
  return std::pair(static_cast<int>(*x / d), static_cast<int>(*y / d));
}

class WindowAddon final : public Addon {
 public:
  std::string_view name() const override { return "window"; }

  bool invoke(App& app, std::string_view cmd, const Invocation& call, const Permission&) override {
    const Responder& r = call.responder;
    GdkDisplay* display = gdk_display_get_default();
    if (cmd == "get_all_windows") {
      OrderedJson labels = OrderedJson::array();
      for (Window* w : app.windows()) labels.push_back(w->label());
      return r.resolve(labels), true;
    }
    if (cmd == "available_monitors") {
      OrderedJson list = OrderedJson::array();
      for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i)
        list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
      return r.resolve(list), true;
    }
    if (cmd == "primary_monitor") {
      GdkMonitor* m = display ? gdk_display_get_primary_monitor(display) : nullptr;
      if (!m && display && gdk_display_get_n_monitors(display) > 0)
        m = gdk_display_get_monitor(display, 0);
      return r.resolve(monitor_json(m)), true;
    }
    if (cmd == "monitor_from_point") {
      auto x = args::number(call.args, "x"), y = args::number(call.args, "y");
      if (!x || !y) return r.reject(args::missing(x ? "y" : "x", cmd)), true;
      GdkMonitor* m =
          display ? gdk_display_get_monitor_at_point(display, int(*x), int(*y)) : nullptr;
      return r.resolve(monitor_json(m)), true;
    }
    if (cmd == "cursor_position") {
      GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
      GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
      if (!pointer) return r.reject("no pointer device"), true;
      int x = 0, y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      return r.resolve(xy(x, y)), true;
    }
    if (cmd == "activity_name" || cmd == "scene_identifier") return r.resolve(nullptr), true;
    if (cmd == "create") {
      auto opts = call.args.find("options");
      auto w = create_page_window(app, opts != call.args.end() ? *opts : call.args);
      if (!w) return r.reject(w.error()), true;
      return r.resolve(nullptr), true;
    }

    const std::string label = args::str(call.args, "label").value_or(call.label);
    Window* target = app.window(label);
    if (!target) {
      // Only this add-on's own commands answer "window not found".
      if (!is_window_command(cmd)) return false;
      return r.reject("window not found: " + label), true;
    }
    GtkWindow* w = target->gtk_window();
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
    const int s = scale_of(w);

    // Queries.
    if (cmd == "inner_position" || cmd == "outer_position") {
      int x = 0, y = 0;
      if (gw && cmd == "inner_position") {
        gdk_window_get_origin(gw, &x, &y);
      } else if (gw) {
        GdkRectangle f;
        gdk_window_get_frame_extents(gw, &f);
        x = f.x, y = f.y;
      } else {
        gtk_window_get_position(w, &x, &y);
      }
      return r.resolve(xy(x * s, y * s)), true;
    }
    if (cmd == "inner_size") {
      int width = 0, height = 0;
      gtk_window_get_size(w, &width, &height);
      return r.resolve(wh(width * s, height * s)), true;
    }
    if (cmd == "outer_size") {
      int width = 0, height = 0;
      if (gw) {
        GdkRectangle f;
        gdk_window_get_frame_extents(gw, &f);
        width = f.width, height = f.height;
      } else {
        gtk_window_get_size(w, &width, &height);
      }
      return r.resolve(wh(width * s, height * s)), true;
    }
    if (cmd == "current_monitor") {
      GdkMonitor* m = gw && display ? gdk_display_get_monitor_at_window(display, gw) : nullptr;
      return r.resolve(monitor_json(m)), true;
    }
    if (cmd == "scale_factor") return r.resolve(s), true;
    if (cmd == "title") {
      const char* t = gtk_window_get_title(w);
      return r.resolve(t ? t : ""), true;
    }
    if (cmd == "theme") {
      gboolean dark = FALSE;
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
      return r.resolve(dark ? "dark" : "light"), true;
    }
    if (cmd == "is_always_on_top")
      return r.resolve(bool(state_of(w) & GDK_WINDOW_STATE_ABOVE) || kept_above(w)), true;
    if (cmd == "is_closable") return r.resolve(bool(gtk_window_get_deletable(w))), true;
    if (cmd == "is_decorated") return r.resolve(bool(gtk_window_get_decorated(w))), true;
    if (cmd == "is_enabled") return r.resolve(bool(gtk_widget_get_sensitive(GTK_WIDGET(w)))), true;
    if (cmd == "is_focused") return r.resolve(bool(gtk_window_is_active(w))), true;
    if (cmd == "is_fullscreen")
      return r.resolve(bool(state_of(w) & GDK_WINDOW_STATE_FULLSCREEN)), true;
    if (cmd == "is_maximizable") return r.resolve(bool(gtk_window_get_resizable(w))), true;
    if (cmd == "is_maximized") return r.resolve(bool(gtk_window_is_maximized(w))), true;
    if (cmd == "is_minimizable") return r.resolve(true), true;
    if (cmd == "is_minimized")
      return r.resolve(bool(state_of(w) & GDK_WINDOW_STATE_ICONIFIED)), true;
    if (cmd == "is_resizable") return r.resolve(bool(gtk_window_get_resizable(w))), true;
    if (cmd == "is_visible") return r.resolve(target->is_visible()), true;

    // Changes.
    if (cmd == "start_dragging") {
      GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
      GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
      if (!pointer || !gw) return r.reject("the window cannot be dragged now"), true;
      int x = 0, y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      gtk_window_begin_move_drag(w, 1, x, y, GDK_CURRENT_TIME);
    } else if (cmd == "internal_toggle_maximize" || cmd == "toggle_maximize") {
      if (cmd == "toggle_maximize" || gtk_window_get_resizable(w)) {
        if (gtk_window_is_maximized(w))
          gtk_window_unmaximize(w);
        else
          gtk_window_maximize(w);
      }
    } else if (cmd == "close") {
      // Same path as the window manager's close: the close request decides.
      gtk_window_close(w);
    } else if (cmd == "hide") {
      target->hide();
    } else if (cmd == "show") {
      target->show();
    } else if (cmd == "maximize") {
      gtk_window_maximize(w);
    } else if (cmd == "unmaximize") {
      gtk_window_unmaximize(w);
    } else if (cmd == "minimize") {
      gtk_window_iconify(w);
    } else if (cmd == "set_focus") {
      target->focus();
    } else if (cmd == "set_always_on_top" || cmd == "set_fullscreen" ||
               cmd == "set_ignore_cursor_events") {
      auto v = args::boolean(call.args, "value");
      if (!v) return r.reject(args::invalid("value", cmd, "expected a boolean")), true;
      if (cmd == "set_always_on_top") {
        gtk_window_set_keep_above(w, *v);
        g_object_set_data(G_OBJECT(w), "shell-above", GINT_TO_POINTER(*v ? 1 : 0));
      } else if (cmd == "set_fullscreen") {
        *v ? gtk_window_fullscreen(w) : gtk_window_unfullscreen(w);
      } else {
        target->set_ignore_cursor_events(*v);
      }
    } else if (cmd == "set_position") {
      auto p = logical_pair(call.args, "x", "y", s);
      if (!p) return r.reject(args::invalid("value", cmd, "expected a position")), true;
      gtk_window_move(w, p->first, p->second);
    } else if (cmd == "set_size") {
      auto p = logical_pair(call.args, "width", "height", s);
      if (!p || p->first <= 0 || p->second <= 0)
        return r.reject(args::invalid("value", cmd, "expected a size")), true;
      gtk_window_resize(w, p->first, p->second);
    } else {
      return false;
    }
    r.resolve(nullptr);
    return true;
  }

 private:
  static bool kept_above(GtkWindow* w) {
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "shell-above")) != 0;
  }

  static bool is_window_command(std::string_view cmd) {
    static constexpr std::string_view known[] = {"inner_position",
                                                 "outer_position",
                                                 "inner_size",
                                                 "outer_size",
                                                 "current_monitor",
                                                 "scale_factor",
                                                 "title",
                                                 "theme",
                                                 "is_always_on_top",
                                                 "is_closable",
                                                 "is_decorated",
                                                 "is_enabled",
                                                 "is_focused",
                                                 "is_fullscreen",
                                                 "is_maximizable",
                                                 "is_maximized",
                                                 "is_minimizable",
                                                 "is_minimized",
                                                 "is_resizable",
                                                 "is_visible",
                                                 "start_dragging",
                                                 "internal_toggle_maximize",
                                                 "toggle_maximize",
                                                 "close",
                                                 "hide",
                                                 "show",
                                                 "maximize",
                                                 "unmaximize",
                                                 "minimize",
                                                 "set_focus",
                                                 "set_always_on_top",
                                                 "set_fullscreen",
                                                 "set_ignore_cursor_events",
                                                 "set_position",
                                                 "set_size",
                                                 "center",
                                                 "destroy",
                                                 "set_title",
                                                 "set_resizable",
                                                 "set_decorations",
                                                 "is_focusable",
                                                 "set_enabled",
                                                 "set_skip_taskbar"};
    for (auto k : known)
      if (k == cmd) return true;
    return false;
  }
};

}  // namespace

std::expected<Window*, std::string> create_page_window(App& app, const Json& o) {
  auto label = args::str(o, "label");
  if (!label || label->empty()) return std::unexpected(args::missing("label", "create"));
  for (auto reserved : kReservedLabels)
    if (*label == reserved) return std::unexpected("the label " + *label + " is reserved");
  if (app.window(*label)) return std::unexpected("a window labelled " + *label + " already exists");
  std::string url = args::str(o, "url").value_or("index.html");
  if (url.find(':') != std::string::npos && !url.starts_with(kAppPrefix))
    return std::unexpected("only app:// pages open in a program window: " + url);
  if (url.starts_with("//"))
    return std::unexpected("only app:// pages open in a program window: " + url);
  WindowConfig cfg;
  cfg.label = *label;
  cfg.url = url;
  cfg.title = args::str(o, "title").value_or("");
  cfg.width = static_cast<int>(args::number(o, "width").value_or(800));
  cfg.height = static_cast<int>(args::number(o, "height").value_or(600));
  if (auto x = args::number(o, "x"), y = args::number(o, "y"); x && y)
    cfg.x = int(*x), cfg.y = int(*y);
  cfg.center = args::boolean(o, "center").value_or(false);
  cfg.visible = args::boolean(o, "visible").value_or(true);
  cfg.decorations = args::boolean(o, "decorations").value_or(true);
  cfg.resizable = args::boolean(o, "resizable").value_or(true);
  cfg.focus = args::boolean(o, "focus").value_or(true);
  cfg.transparent = args::boolean(o, "transparent").value_or(false);
  cfg.always_on_top = args::boolean(o, "alwaysOnTop").value_or(false);
  cfg.skip_taskbar = args::boolean(o, "skipTaskbar").value_or(false);
  return app.create_window(cfg);
}

std::unique_ptr<Addon> make_window_addon() {
  return std::make_unique<WindowAddon>();
}

}  // namespace shell
