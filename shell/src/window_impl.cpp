// The windows: creation from a configuration, their signals, and the operations on them.
#include <cstdio>
#include <random>
#include <utility>

#include "../addons/addons.hpp"
#include "app_impl.hpp"
#include "bridge_rules.hpp"
#include "navigation_rules.hpp"
#include "shell/trace.hpp"

namespace shell {
namespace {

std::string random_key() {
  std::random_device rd;
  std::string s;
  static constexpr char hex[] = "0123456789abcdef";
  for (int i = 0; i < 4; ++i) {
    std::uint32_t v = rd();
    for (int k = 0; k < 8; ++k) s.push_back(hex[(v >> (k * 4)) & 0xF]);
  }
  return s;  // 128 bits
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent ev, gpointer) {
  auto* w = g_app ? g_app->by_view(view) : nullptr;
  if (!w) return;
  if (ev == WEBKIT_LOAD_COMMITTED) {
    trace("load-committed", w->label_);
    g_app->events_.forget(w->label_);
  } else if (ev == WEBKIT_LOAD_FINISHED) {
    trace("load-finished", w->label_);
  }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    auto* nav = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(d));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
    const std::string target = uri ? uri : "";
    webkit_policy_decision_ignore(d);
    if (!target.empty()) open_external_link(target);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* nav = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(d));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
    if (uri && g_str_has_prefix(uri, "file:")) {
      webkit_policy_decision_ignore(d);
      return TRUE;
    }
    // A followed link or a sent form that would leave our pages opens in the browser instead,
    // except a file one of our pages made, which is saved into the download folder.
    const auto kind = webkit_navigation_action_get_navigation_type(nav);
    if (uri && (kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
                kind == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED)) {
      const std::string_view dev = g_app ? std::string_view(g_app->ctx_.dev_server) : "";
      switch (followed_link_verdict(uri, dev)) {
        case LinkVerdict::follow:
          break;
        case LinkVerdict::download:
          webkit_policy_decision_download(d);
          return TRUE;
        case LinkVerdict::open_outside: {
          const std::string target = uri;
          webkit_policy_decision_ignore(d);
          open_external_link(target);
          return TRUE;
        }
      }
    }
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // The top frame never leaves our pages. Links and forms were sent elsewhere above; a
    // script's navigation (`location = …`, a refresh) is told from a frame's only here, at its
    // answer: it goes to the browser, and the page stays as it was.
    auto* r = WEBKIT_RESPONSE_POLICY_DECISION(d);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(r)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(r));
    if (!uri || is_app_uri(uri)) return FALSE;
    const std::string target = uri;
    webkit_policy_decision_ignore(d);
    open_external_link(target);
    return TRUE;
  }
  return FALSE;
}

// A top-level load of an address that never answers fails before its answer could be caught
// above: it too goes to the browser, and no error page replaces ours.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  if (!uri || is_app_uri(uri)) return FALSE;
  const bool ours = g_error_matches(error, WEBKIT_POLICY_ERROR,
                                    WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
                    g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
  if (!ours) open_external_link(uri);
  return TRUE;
}

// A script's window.open never makes a web view of ours: a web address goes to the browser,
// as a link with a new-window target does.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* nav, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
  if (uri && *uri && !is_app_uri(uri)) open_external_link(uri);
  return nullptr;
}

void dispatch_window_event(WindowImpl* w, WindowEventKind kind, WindowEvent& ev) {
  ev.kind = kind;
  if (g_app->window_listener_) g_app->window_listener_(*g_app, *w, ev);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<WindowImpl*>(data);
  WindowEvent ev{WindowEventKind::close_requested};
  dispatch_window_event(w, WindowEventKind::close_requested, ev);
  return ev.prevent_close ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<WindowImpl*>(data);
  if (!g_app->exiting_) {
    WindowEvent ev{WindowEventKind::destroyed};
    dispatch_window_event(w, WindowEventKind::destroyed, ev);
  }
  g_app->remove_window(w);
}

// GDK reports the size in logical pixels; the page is told physical ones, as inner_size.
void tell_page_size(WindowImpl* w, int width, int height) {
  const int s = gtk_widget_get_scale_factor(GTK_WIDGET(w->window_));
  OrderedJson p;
  p["width"] = width * s;
  p["height"] = height * s;
  g_app->events_.emit_to(w->label_, "window://resized", p);
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* e, gpointer data) {
  auto* w = static_cast<WindowImpl*>(data);
  if (e->width != w->last_width_ || e->height != w->last_height_) {
    w->last_width_ = e->width;
    w->last_height_ = e->height;
    tell_page_size(w, e->width, e->height);
    WindowEvent ev{WindowEventKind::resized};
    dispatch_window_event(w, WindowEventKind::resized, ev);
  }
  return FALSE;
}

// The page reads its maximized and full-screen state on every resize; a window whose normal
// size equals its maximized one changes that state without a new size.
gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer data) {
  auto* w = static_cast<WindowImpl*>(data);
  if ((e->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) &&
      w->last_width_ > 0)
    tell_page_size(w, w->last_width_, w->last_height_);
  return FALSE;
}

gboolean refuse_drag_motion(GtkWidget*, GdkDragContext* ctx, gint, gint, guint time) {
  gdk_drag_status(ctx, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

gboolean refuse_drop(GtkWidget*, GdkDragContext* ctx, gint, gint, guint time) {
  gtk_drag_finish(ctx, FALSE, FALSE, time);
  return TRUE;
}

// A page (or WebDriver) closing its view goes through the same path as the window manager.
void on_view_close(WebKitWebView*, gpointer data) {
  auto* w = static_cast<WindowImpl*>(data);
  if (!on_delete_event(nullptr, nullptr, w)) gtk_widget_destroy(GTK_WIDGET(w->window_));
}

}  // namespace

bool is_app_uri(std::string_view uri) {
  return is_app_address(uri, g_app ? std::string_view(g_app->ctx_.dev_server) : std::string_view());
}

bool WindowImpl::page_is_local() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri && is_app_uri(uri);
}

void WindowImpl::deliver(const std::string& name, const std::string& payload) const {
  if (!page_is_local()) return;
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&b, "{sv}", "n", g_variant_new_string(name.c_str()));
  g_variant_builder_add(&b, "{sv}", "p", g_variant_new_string(payload.c_str()));
  const std::string& global = g_app->ctx_.page_global;
  const std::string body = "const h = window." + global + "; if (h) h.__dispatch(n, p);";
  webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, g_variant_builder_end(&b),
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

// ---- Window operations -------------------------------------------------------------------

void Window::show() {
  gtk_widget_show_all(GTK_WIDGET(gtk_window()));
  // The map request leaves now, not when the loop next runs: the window manager can map the
  // window while this thread goes on.
  gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(gtk_window())));
}
void Window::hide() {
  gtk_widget_hide(GTK_WIDGET(gtk_window()));
}
void Window::minimize() {
  // Iconified first, an unmapped window is mapped iconic: shown first, the window manager may
  // map it normal before the later request reaches it, and keep it on screen.
  gtk_window_iconify(gtk_window());
  gtk_widget_show_all(GTK_WIDGET(gtk_window()));
}
void Window::unminimize() {
  gtk_window_deiconify(gtk_window());
}
void Window::focus() {
  gtk_window_present(gtk_window());
}
void Window::close() {
  gtk_widget_destroy(GTK_WIDGET(gtk_window()));
}
bool Window::is_visible() const {
  return gtk_widget_get_visible(GTK_WIDGET(gtk_window()));
}

namespace {
Monitor monitor_info(GdkMonitor* m) {
  GdkRectangle r;
  gdk_monitor_get_geometry(m, &r);
  const int s = gdk_monitor_get_scale_factor(m);
  return Monitor{r.x * s, r.y * s, r.width * s, r.height * s, static_cast<double>(s)};
}
}  // namespace

std::pair<int, int> Window::outer_size() const {
  GtkWidget* widget = GTK_WIDGET(gtk_window());
  const int s = gtk_widget_get_scale_factor(widget);
  int w = 0, h = 0;
  gtk_window_get_size(gtk_window(), &w, &h);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (gdk && gtk_widget_get_mapped(widget)) {
    // Between the map request and the window manager's first answer the frame extents
    // still describe the bare, not yet sized X window: only a frame around the whole
    // window counts.
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    if (frame.width >= w && frame.height >= h) return {frame.width * s, frame.height * s};
  }
  return {w * s, h * s};
}

void Window::set_outer_position(int x, int y) {
  // The default gravity makes the move address the frame's top-left corner.
  const int s = gtk_widget_get_scale_factor(GTK_WIDGET(gtk_window()));
  gtk_window_move(gtk_window(), x / s, y / s);
}

std::optional<Monitor> Window::current_monitor() {
  GtkWidget* widget = GTK_WIDGET(gtk_window());
  if (!gtk_widget_get_realized(widget)) gtk_widget_realize(widget);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (!gdk) return std::nullopt;
  GdkMonitor* m = gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), gdk);
  if (!m) return std::nullopt;
  return monitor_info(m);
}

void Window::set_ignore_cursor_events(bool ignore) {
  // An empty input shape lets every pointer event through; none restores the whole window.
  cairo_region_t* empty = ignore ? cairo_region_create() : nullptr;
  gtk_widget_input_shape_combine_region(GTK_WIDGET(gtk_window()), empty);
  if (empty) cairo_region_destroy(empty);
}

std::optional<Monitor> primary_monitor() {
  GdkDisplay* d = gdk_display_get_default();
  GdkMonitor* m = d ? gdk_display_get_primary_monitor(d) : nullptr;
  if (!m) return std::nullopt;
  return monitor_info(m);
}

// ---- Creation ----------------------------------------------------------------------------

std::expected<Window*, std::string> AppImpl::create_window(const WindowConfig& cfg) {
  if (window(cfg.label))
    return std::unexpected("a window labelled " + cfg.label + " already exists");
  auto w = std::make_unique<WindowImpl>();
  w->label_ = cfg.label;
  w->key_ = random_key();

  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!win) return std::unexpected("GTK could not create a window");
  w->window_ = GTK_WINDOW(win);
  gtk_window_set_title(w->window_, cfg.title.c_str());
  gtk_window_set_default_size(w->window_, cfg.width, cfg.height);
  if (cfg.min_width || cfg.max_width) {
    GdkGeometry g{};
    int mask = 0;
    if (cfg.min_width) {
      g.min_width = *cfg.min_width;
      g.min_height = cfg.min_height.value_or(0);
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (cfg.max_width) {
      g.max_width = *cfg.max_width;
      g.max_height = cfg.max_height.value_or(G_MAXSHORT);
      mask |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(w->window_, nullptr, &g, static_cast<GdkWindowHints>(mask));
  }
  if (cfg.x && cfg.y)
    gtk_window_move(w->window_, *cfg.x, *cfg.y);
  else if (cfg.center)
    gtk_window_set_position(w->window_, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(w->window_, cfg.decorations);
  gtk_window_set_resizable(w->window_, cfg.resizable);
  if (!cfg.minimizable || !cfg.maximizable) {
    // What the window manager may do with the window, set once it has an X window.
    int functions = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
    if (cfg.resizable) functions |= GDK_FUNC_RESIZE;
    if (cfg.minimizable) functions |= GDK_FUNC_MINIMIZE;
    if (cfg.maximizable) functions |= GDK_FUNC_MAXIMIZE;
    g_signal_connect(win, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                       gdk_window_set_functions(gtk_widget_get_window(widget),
                                                static_cast<GdkWMFunction>(GPOINTER_TO_INT(data)));
                     }),
                     GINT_TO_POINTER(functions));
  }
  gtk_window_set_keep_above(w->window_, cfg.always_on_top);
  gtk_window_set_skip_taskbar_hint(w->window_, cfg.skip_taskbar);
  gtk_window_set_skip_pager_hint(w->window_, cfg.skip_taskbar);
  gtk_window_set_focus_on_map(w->window_, cfg.focus);
  if (cfg.dark_theme) {
    // Switching the theme re-reads it (tens of ms). An undecorated window under a web view
    // shows none of it, so the switch waits for the first idle moment, after the map request.
    static bool asked = false;
    if (!std::exchange(asked, true))
      g_idle_add(
          +[](gpointer) {
            g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE,
                         nullptr);
            return G_SOURCE_REMOVE;
          },
          nullptr);
  }
  if (cfg.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(win);
    if (GdkVisual* v = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(win, v);
    gtk_widget_set_app_paintable(win, TRUE);
  }

  g_autoptr(WebKitUserContentManager) ucm = webkit_user_content_manager_new();
  std::vector<std::string> allow = {std::string(kAppOrigin) + "/*"};
  if (!ctx_.dev_server.empty()) allow.push_back(ctx_.dev_server + "/*");
  std::vector<const char*> allow_c;
  for (auto& a : allow) allow_c.push_back(a.c_str());
  allow_c.push_back(nullptr);
  const std::string src = bridge_script(ctx_.page_global, w->label_, w->key_);
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(src.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_c.data(), nullptr);
  webkit_user_content_manager_add_script(ucm, script);

  // A related view runs in the other view's web process: no second process to start.
  Window* peer = cfg.web_process_of.empty() ? nullptr : window(cfg.web_process_of);
  WebKitWebView* related = peer ? peer->web_view() : nullptr;
  GtkWidget* view =
      related ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                        "user-content-manager", ucm, nullptr))
              : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                        "user-content-manager", ucm, "is-controlled-by-automation",
                                        automation_, nullptr));
  w->view_ = WEBKIT_WEB_VIEW(view);
  WebKitSettings* settings = webkit_web_view_get_settings(w->view_);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, automation_);
  if (cfg.background || cfg.transparent) {
    Rgba c = cfg.transparent ? Rgba{0, 0, 0, 0} : *cfg.background;
    GdkRGBA rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
    webkit_web_view_set_background_color(w->view_, &rgba);
    if (!cfg.transparent) {
      g_autoptr(GtkCssProvider) css = gtk_css_provider_new();
      char buf[96];
      snprintf(buf, sizeof buf, "window { background-color: rgba(%d,%d,%d,%.3f); }", c.r, c.g, c.b,
               c.a / 255.0);
      gtk_css_provider_load_from_data(css, buf, -1, nullptr);
      gtk_style_context_add_provider(gtk_widget_get_style_context(win), GTK_STYLE_PROVIDER(css),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
  }
  gtk_container_add(GTK_CONTAINER(win), view);
  if (!cfg.drag_drop) {
    // Refuse drops before the view's own handlers see them, however it registered itself.
    gtk_drag_dest_unset(view);
    g_signal_connect(view, "drag-motion", G_CALLBACK(refuse_drag_motion), nullptr);
    g_signal_connect(view, "drag-drop", G_CALLBACK(refuse_drop), nullptr);
  }

  WindowImpl* raw = w.get();
  windows_.push_back(std::move(w));
  g_signal_connect(win, "delete-event", G_CALLBACK(on_delete_event), raw);
  g_signal_connect(win, "destroy", G_CALLBACK(on_destroy), raw);
  g_signal_connect(win, "configure-event", G_CALLBACK(on_configure), raw);
  g_signal_connect(win, "window-state-event", G_CALLBACK(on_window_state), raw);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), raw);
  if (trace_enabled())
    g_signal_connect(win, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) {
                       trace("mapped", static_cast<WindowImpl*>(data)->label_);
                       return FALSE;
                     }),
                     raw);

  std::string url = cfg.url;
  if (url.find("://") == std::string::npos) {
    while (!url.empty() && url.front() == '/') url.erase(0, 1);
    url = std::string(kAppOrigin) + "/" + url;
  }
  webkit_web_view_load_uri(raw->view_, url.c_str());
  gtk_widget_show(view);
  if (cfg.visible) gtk_widget_show_all(win);
  for (auto& a : addons_) a->on_window_created(*this, *raw);
  trace("window-created", raw->label_);
  return raw;
}

}  // namespace shell
