// The GTK side of the shell: windows, schemes, bridge, event bus.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>
#include <asio/post.hpp>

#include <atomic>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <unistd.h>

#include "../addons/addons.hpp"
#include "shell/fs.hpp"
#include "shell/runtime.hpp"
#include "shell/shell.hpp"
#include "shell/trace.hpp"

namespace shell {
namespace {

constexpr std::string_view kAppOrigin = "app://localhost";
std::thread::id g_main_thread;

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

class WindowImpl;
class AppImpl;
AppImpl* g_app = nullptr;

class WindowImpl final : public Window {
 public:
  std::string label_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string key_;
  std::multiset<std::string> listeners_;
  int last_width_ = -1, last_height_ = -1;
  std::string last_app_uri_;

  const std::string& label() const override { return label_; }
  GtkWindow* gtk_window() const override { return window_; }
  WebKitWebView* web_view() const override { return view_; }
  bool page_is_local() const {
    const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    return uri && is_app_uri(uri);
  }
  static bool is_app_uri(std::string_view uri);
};

class AppImpl final : public App {
 public:
  Context ctx_;
  std::vector<std::unique_ptr<Addon>> addons_;
  WindowEventListener window_listener_;
  SetupHook setup_;
  InvokeHandler invoke_;
  bool automation_ = false;
  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::unique_ptr<WindowImpl>> windows_;
  bool config_windows_created_ = false;
  bool exiting_ = false;

  [[noreturn]] void run() override;
  Window* window(std::string_view label) override {
    for (auto& w : windows_)
      if (w->label_ == label) return w.get();
    return nullptr;
  }
  std::expected<Window*, std::string> create_window(const WindowConfig& cfg) override;
  std::vector<Window*> windows() override {
    std::vector<Window*> out;
    for (auto& w : windows_) out.push_back(w.get());
    return out;
  }
  Addon* addon(std::string_view name) override {
    for (auto& a : addons_)
      if (a->name() == name) return a.get();
    return nullptr;
  }
  const Context& context() const override { return ctx_; }
  WebKitWebContext* web_context() override { return web_context_; }

  WindowImpl* by_view(WebKitWebView* v) {
    for (auto& w : windows_)
      if (w->view_ == v) return w.get();
    return nullptr;
  }
  void create_config_windows();
  void make_web_context();
  void handle_ipc(WebKitURISchemeRequest* req);
  void deliver(WindowImpl& w, const std::string& name, const std::string& payload);
  void emit_all(const std::string& name, const OrderedJson& payload);
  void emit_all_text(const std::string& name, const std::string& body);
  void emit_batch_text(const std::string& name, std::vector<std::string>& bodies,
                       std::function<void()> done);
  bool event_command(std::string_view cmd, const Invocation& call);
  void remove_window(WindowImpl* w) {
    std::erase_if(windows_, [&](const auto& p) { return p.get() == w; });
  }
};

bool WindowImpl::is_app_uri(std::string_view uri) {
  if (uri.starts_with(std::string(kAppOrigin) + "/")) return true;
  const auto& dev = g_app ? g_app->ctx_.dev_server : std::string();
  return !dev.empty() && uri.starts_with(dev + "/");
}

// ---- main-thread helpers -------------------------------------------------------------

gboolean run_posted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  return G_SOURCE_REMOVE;
}
void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// ---- bridge answers ---------------------------------------------------------------------

void finish_request(WebKitURISchemeRequest* req, guint status, const std::string& body,
                    const std::string& allow_origin) {
  auto* copy = static_cast<char*>(g_malloc(body.size() + 1));
  memcpy(copy, body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_data(copy, body.size(), g_free);
  WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, body.size());
  webkit_uri_scheme_response_set_status(resp, status, nullptr);
  webkit_uri_scheme_response_set_content_type(resp, "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!allow_origin.empty())
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(resp, headers);
  webkit_uri_scheme_request_finish_with_response(req, resp);
  g_object_unref(resp);
  g_object_unref(stream);
}

}  // namespace

struct Responder::State {
  WebKitURISchemeRequest* req;
  std::string origin;
  std::atomic<bool> done{false};
  State(WebKitURISchemeRequest* r, std::string o) : req(r), origin(std::move(o)) { g_object_ref(req); }
  void answer(guint status, std::string body) {
    if (done.exchange(true)) return;
    auto* r = req;
    // Sync commands answer on the main thread: finish now rather than a loop turn later.
    if (on_main_thread()) {
      finish_request(r, status, body, origin);
      g_object_unref(r);
      return;
    }
    auto o = origin;
    post_main([r, status, body = std::move(body), o] {
      finish_request(r, status, body, o);
      g_object_unref(r);
    });
  }
  ~State() {
    if (!done) answer(400, OrderedJson("the command ended without an answer").dump());
  }
};

void Responder::resolve(OrderedJson value) const { state_->answer(200, value.dump()); }
void Responder::reject(std::string error) const {
  state_->answer(400, OrderedJson(std::move(error)).dump());
}

namespace {

std::string read_body(WebKitURISchemeRequest* req) {
  std::string out;
  GInputStream* in = webkit_uri_scheme_request_get_http_body(req);
  if (!in) return out;
  char buf[16384];
  for (;;) {
    gssize n = g_input_stream_read(in, buf, sizeof buf, nullptr, nullptr);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  g_object_unref(in);
  return out;
}

std::string query_param(std::string_view uri, std::string_view name) {
  auto q = uri.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view rest = uri.substr(q + 1);
  if (auto h = rest.find('#'); h != std::string_view::npos) rest = rest.substr(0, h);
  while (!rest.empty()) {
    auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    auto eq = pair.find('=');
    if (pair.substr(0, eq) == name && eq != std::string_view::npos)
      return percent_decode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return {};
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

void finish_asset(WebKitURISchemeRequest* req, std::expected<ServedAsset, std::string> served) {
  if (!served) {
    GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str());
    webkit_uri_scheme_request_finish_error(req, err);
    g_error_free(err);
    return;
  }
  trace("asset", served->key);
  auto* bytes = new std::string(std::move(served->bytes));
  GInputStream* stream = g_memory_input_stream_new_from_data(
      bytes->data(), static_cast<gssize>(bytes->size()),
      nullptr);
  // Keep the buffer alive as long as the stream.
  g_object_set_data_full(G_OBJECT(stream), "buf", bytes,
                         [](gpointer p) { delete static_cast<std::string*>(p); });
  WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes->size()));
  webkit_uri_scheme_response_set_content_type(resp, served->content_type.c_str());
  webkit_uri_scheme_response_set_status(resp, 200, nullptr);
  // fetch() reads the type from the headers, not from the response's own field.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  soup_message_headers_append(headers, "Content-Length", std::to_string(bytes->size()).c_str());
  webkit_uri_scheme_response_set_http_headers(resp, headers);
  webkit_uri_scheme_request_finish_with_response(req, resp);
  g_object_unref(resp);
  g_object_unref(stream);
}

void on_app_scheme(WebKitURISchemeRequest* req, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(req);
  // A page asks for several modules at once and each takes milliseconds to decompress:
  // workers decode them side by side, and the answers are given on this thread.
  g_object_ref(req);
  asio::post(blocking_pool(), [req, path = std::string(path ? path : "")] {
    auto served = serve_asset(g_app->ctx_.assets, path);
    post_main([req, served = std::move(served)]() mutable {
      finish_asset(req, std::move(served));
      g_object_unref(req);
    });
  });
}

void on_ipc_scheme(WebKitURISchemeRequest* req, gpointer) { g_app->handle_ipc(req); }

// The page's bridge object; the key stays in the closure, never on window.
std::string bridge_script(const std::string& label, const std::string& key) {
  return R"JS((() => {
  if (window.__CORVEL_HOST__) return;
  const label = )JS" + OrderedJson(label).dump() + R"JS(;
  const key = )JS" + OrderedJson(key).dump() + R"JS(;
  const handlers = new Map();
  let nextId = 1;
  const invoke = async (command, args) => {
    const res = await fetch("ipc://localhost/" + encodeURIComponent(command) + "?k=" + key, {
      method: "POST",
      headers: { "Content-Type": "text/plain" },
      body: JSON.stringify(args ?? {}),
    });
    const text = await res.text();
    const value = text ? JSON.parse(text) : null;
    if (res.ok) return value;
    throw value;
  };
  const deliver = (event, payload) => {
    for (const [id, entry] of handlers) {
      if (entry.event === event) {
        try { entry.fn({ event, id, payload }); } catch (e) { console.error(e); }
      }
    }
  };
  const host = {
    label,
    invoke,
    __dispatch(event, json) {
      deliver(event, JSON.parse(json));
    },
    __dispatchAll(event, json) {
      for (const payload of JSON.parse(json)) deliver(event, payload);
    },
    __register(event, fn) {
      const id = nextId++;
      handlers.set(id, { event, fn });
      return id;
    },
    __unregister(id) {
      handlers.delete(id);
    },
  };
  Object.defineProperty(window, "__CORVEL_HOST__", { value: Object.freeze(host), configurable: false, writable: false });
})();)JS";
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent ev, gpointer) {
  auto* w = g_app ? g_app->by_view(view) : nullptr;
  if (!w) return;
  if (ev == WEBKIT_LOAD_STARTED) {
    const char* uri = webkit_web_view_get_uri(view);
    // The top frame never leaves the program's own pages; web addresses go to the browser.
    // A script navigation is caught only here, so the last page of ours is put back.
    if (uri && !WindowImpl::is_app_uri(uri)) {
      const std::string target = uri;
      webkit_web_view_stop_loading(view);
      open_external_link(target);
      if (!w->last_app_uri_.empty()) webkit_web_view_load_uri(view, w->last_app_uri_.c_str());
    }
  } else if (ev == WEBKIT_LOAD_COMMITTED) {
    trace("load-committed", w->label_);
    w->listeners_.clear();
    if (const char* uri = webkit_web_view_get_uri(view); uri && WindowImpl::is_app_uri(uri))
      w->last_app_uri_ = uri;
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
    // A followed link or a sent form that would leave our pages opens in the browser instead.
    const auto kind = webkit_navigation_action_get_navigation_type(nav);
    if (uri && !WindowImpl::is_app_uri(uri) &&
        (kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
         kind == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED)) {
      const std::string target = uri;
      webkit_policy_decision_ignore(d);
      open_external_link(target);
      return TRUE;
    }
  }
  return FALSE;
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

gboolean on_configure(GtkWidget*, GdkEventConfigure* e, gpointer data) {
  auto* w = static_cast<WindowImpl*>(data);
  if (e->width != w->last_width_ || e->height != w->last_height_) {
    w->last_width_ = e->width;
    w->last_height_ = e->height;
    // GDK reports the size in logical pixels; the page is told physical ones, as inner_size.
    const int s = gtk_widget_get_scale_factor(GTK_WIDGET(w->window_));
    OrderedJson p;
    p["width"] = e->width * s;
    p["height"] = e->height * s;
    std::string body = p.dump();
    // Only when the page listens: keeps resizes cheap.
    if (w->listeners_.contains("window://resized")) g_app->deliver(*w, "window://resized", body);
    WindowEvent ev{WindowEventKind::resized};
    dispatch_window_event(w, WindowEventKind::resized, ev);
  }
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

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer) {
  g_app->create_config_windows();
  Window* w = g_app->window("main");
  if (!w && !g_app->windows_.empty()) w = g_app->windows_.front().get();
  return w ? w->web_view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, g_app->ctx_.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), nullptr);
}

}  // namespace

// ---- Window operations -------------------------------------------------------------------

void Window::show() {
  gtk_widget_show_all(GTK_WIDGET(gtk_window()));
  // The map request leaves now, not when the loop next runs: the window manager can map the
  // window while this thread goes on.
  gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(gtk_window())));
}
void Window::hide() { gtk_widget_hide(GTK_WIDGET(gtk_window())); }
void Window::minimize() {
  gtk_widget_show_all(GTK_WIDGET(gtk_window()));
  gtk_window_iconify(gtk_window());
}
void Window::unminimize() { gtk_window_deiconify(gtk_window()); }
void Window::focus() { gtk_window_present(gtk_window()); }
void Window::close() { gtk_widget_destroy(GTK_WIDGET(gtk_window())); }
bool Window::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(gtk_window())); }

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

// ---- App ------------------------------------------------------------------------------------

void AppImpl::make_web_context() {
  const auto data = xdg_base(DirKind::data) / ctx_.identifier;
  const auto cache = xdg_base(DirKind::cache) / ctx_.identifier;
  (void)private_dir(DirKind::data);
  (void)private_dir(DirKind::cache);
  WebKitWebsiteDataManager* mgr = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(mgr);
  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(mgr);
  webkit_cookie_manager_set_persistent_storage(cookies, (data / "cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_object_unref(mgr);

  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(web_context_);
  for (const char* scheme : {"app", "ipc"}) {
    webkit_security_manager_register_uri_scheme_as_secure(sec, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, scheme);
  }
  webkit_web_context_register_uri_scheme(web_context_, "app", on_app_scheme, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(web_context_, "ipc", on_ipc_scheme, nullptr, nullptr);
  if (automation_) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }
}

std::expected<Window*, std::string> AppImpl::create_window(const WindowConfig& cfg) {
  if (window(cfg.label)) return std::unexpected("a window labelled " + cfg.label + " already exists");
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

  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  std::vector<std::string> allow = {std::string(kAppOrigin) + "/*"};
  if (!ctx_.dev_server.empty()) allow.push_back(ctx_.dev_server + "/*");
  std::vector<const char*> allow_c;
  for (auto& a : allow) allow_c.push_back(a.c_str());
  allow_c.push_back(nullptr);
  std::string src = bridge_script(w->label_, w->key_);
  WebKitUserScript* script = webkit_user_script_new(
      src.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      allow_c.data(), nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);

  // A related view runs in the other view's web process: no second process to start.
  Window* peer = cfg.web_process_of.empty() ? nullptr : window(cfg.web_process_of);
  WebKitWebView* related = peer ? peer->web_view() : nullptr;
  GtkWidget* view =
      related ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                        "user-content-manager", ucm, nullptr))
              : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                        "user-content-manager", ucm, "is-controlled-by-automation",
                                        automation_, nullptr));
  g_object_unref(ucm);
  w->view_ = WEBKIT_WEB_VIEW(view);
  WebKitSettings* settings = webkit_web_view_get_settings(w->view_);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, automation_);
  if (cfg.background || cfg.transparent) {
    Rgba c = cfg.transparent ? Rgba{0, 0, 0, 0} : *cfg.background;
    GdkRGBA rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
    webkit_web_view_set_background_color(w->view_, &rgba);
    if (!cfg.transparent) {
      GtkCssProvider* css = gtk_css_provider_new();
      char buf[96];
      snprintf(buf, sizeof buf, "window { background-color: rgba(%d,%d,%d,%.3f); }", c.r, c.g, c.b,
               c.a / 255.0);
      gtk_css_provider_load_from_data(css, buf, -1, nullptr);
      gtk_style_context_add_provider(gtk_widget_get_style_context(win), GTK_STYLE_PROVIDER(css),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      g_object_unref(css);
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
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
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

void AppImpl::create_config_windows() {
  if (config_windows_created_) return;
  config_windows_created_ = true;
  for (const auto& cfg : ctx_.windows) {
    auto r = create_window(cfg);
    if (!r) std::fprintf(stderr, "[Shell] Failed to create window %s: %s\n", cfg.label.c_str(), r.error().c_str());
  }
}

void AppImpl::deliver(WindowImpl& w, const std::string& name, const std::string& payload) {
  if (!w.page_is_local()) return;
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&b, "{sv}", "n", g_variant_new_string(name.c_str()));
  g_variant_builder_add(&b, "{sv}", "p", g_variant_new_string(payload.c_str()));
  webkit_web_view_call_async_javascript_function(
      w.view_, "const h = window.__CORVEL_HOST__; if (h) h.__dispatch(n, p);", -1,
      g_variant_builder_end(&b), nullptr, nullptr, nullptr, nullptr, nullptr);
}

void AppImpl::emit_all(const std::string& name, const OrderedJson& payload) {
  emit_all_text(name, payload.dump());
}

void AppImpl::emit_all_text(const std::string& name, const std::string& body) {
  for (auto& w : windows_)
    if (w->listeners_.contains(name)) deliver(*w, name, body);
}

namespace {

// One batch on its way to the views: `done` runs when every view has run its call.
struct BatchCall {
  int left = 0;
  std::function<void()> done;
  void finish() {
    if (--left == 0 && done) std::exchange(done, nullptr)();
  }
};

void on_batch_ran(GObject* view, GAsyncResult* res, gpointer data) {
  // A page that is gone or failed the call still gives the batch's room back.
  if (JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), res, nullptr))
    g_object_unref(v);
  auto* call = static_cast<BatchCall*>(data);
  call->finish();
  if (call->left == 0) delete call;
}

}  // namespace

// One page call per view for the whole batch, each payload still its own event, in order.
void AppImpl::emit_batch_text(const std::string& name, std::vector<std::string>& bodies,
                              std::function<void()> done) {
  std::vector<WindowImpl*> targets;
  for (auto& w : windows_)
    if (w->listeners_.contains(name) && w->page_is_local()) targets.push_back(w.get());
  if (targets.empty() || bodies.empty()) {
    bodies.clear();
    if (done) done();
    return;
  }
  // The payloads as one JSON array, written straight into the string the call takes.
  std::size_t size = 2 + bodies.size();
  for (const auto& b : bodies) size += b.size();
  auto* text = static_cast<char*>(g_malloc(size + 1));
  char* at = text;
  *at++ = '[';
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (i) *at++ = ',';
    at = std::copy(bodies[i].begin(), bodies[i].end(), at);
  }
  *at++ = ']';
  *at = '\0';
  bodies.clear();
  bodies.shrink_to_fit();
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&b, "{sv}", "n", g_variant_new_string(name.c_str()));
  g_variant_builder_add(&b, "{sv}", "p", g_variant_new_take_string(text));
  GVariant* args = g_variant_ref_sink(g_variant_builder_end(&b));
  auto* call = new BatchCall{static_cast<int>(targets.size()), std::move(done)};
  for (auto* w : targets) {
    webkit_web_view_call_async_javascript_function(
        w->view_, "const h = window.__CORVEL_HOST__; if (h) h.__dispatchAll(n, p);", -1,
        args, nullptr, nullptr, nullptr, on_batch_ran, call);
  }
  g_variant_unref(args);
}

bool AppImpl::event_command(std::string_view cmd, const Invocation& call) {
  auto* w = static_cast<WindowImpl*>(window(call.label));
  auto str = [&](const char* k) -> std::optional<std::string> {
    auto it = call.args.find(k);
    if (it == call.args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto payload = [&]() -> OrderedJson {
    auto it = call.args.find("payload");
    return it == call.args.end() ? OrderedJson() : OrderedJson::parse(it->dump());
  };
  if (cmd == "listen") {
    auto ev = str("event");
    if (!ev) return call.responder.reject("invalid args `event` for command `listen`: expected a string"), true;
    if (w) w->listeners_.insert(*ev);
    auto h = call.args.find("handler");
    call.responder.resolve(h != call.args.end() ? OrderedJson::parse(h->dump()) : OrderedJson(0));
  } else if (cmd == "unlisten") {
    auto ev = str("event");
    if (!ev) return call.responder.reject("invalid args `event` for command `unlisten`: expected a string"), true;
    if (w) {
      if (auto it = w->listeners_.find(*ev); it != w->listeners_.end()) w->listeners_.erase(it);
    }
    call.responder.resolve(nullptr);
  } else if (cmd == "emit") {
    auto ev = str("event");
    if (!ev) return call.responder.reject("invalid args `event` for command `emit`: expected a string"), true;
    emit_all(*ev, payload());
    call.responder.resolve(nullptr);
  } else if (cmd == "emit_to") {
    auto ev = str("event");
    auto target = str("target");
    if (!ev || !target)
      return call.responder.reject("invalid args `event` for command `emit_to`: expected a string"), true;
    if (auto* t = static_cast<WindowImpl*>(window(*target)); t && t->listeners_.contains(*ev))
      deliver(*t, *ev, payload().dump());
    call.responder.resolve(nullptr);
  } else {
    return false;
  }
  return true;
}

void AppImpl::handle_ipc(WebKitURISchemeRequest* req) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(req);
  const char* origin_c = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  std::string origin = origin_c ? origin_c : "";
  const char* method = webkit_uri_scheme_request_get_http_method(req);
  const bool origin_ok = origin == kAppOrigin || (!ctx_.dev_server.empty() && origin == ctx_.dev_server);
  WindowImpl* w = by_view(webkit_uri_scheme_request_get_web_view(req));
  const char* uri = webkit_uri_scheme_request_get_uri(req);
  if (!method || std::string_view(method) != "POST" || !origin_ok || !w || !uri ||
      !constant_time_equal(query_param(uri, "k"), w->key_)) {
    finish_request(req, 403, OrderedJson("forbidden").dump(), "");
    return;
  }
  Responder responder(std::make_shared<Responder::State>(req, origin));
  const char* path_c = webkit_uri_scheme_request_get_path(req);
  std::string_view path = path_c ? path_c : "";
  if (path.starts_with('/')) path.remove_prefix(1);
  Invocation call{percent_decode(path), Json::object(), w->label_, responder};

  const std::string body = read_body(req);
  if (!body.empty()) {
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return responder.reject("invalid args: the argument object is not JSON");
    if (parsed.is_object())
      call.args = std::move(parsed);
    else if (!parsed.is_null())
      return responder.reject("invalid args: expected an argument object");
  }

  if (call.command.starts_with("plugin:")) {
    std::string_view rest = std::string_view(call.command).substr(7);
    auto bar = rest.find('|');
    std::string addon_name(rest.substr(0, bar));
    std::string cmd(bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1));
    Permission perm = ctx_.permissions ? ctx_.permissions(call.command, w->label_, w->page_is_local())
                                       : Permission{};
    if (!perm.allowed) return responder.reject("Command " + call.command + " not allowed by ACL");
    bool handled = false;
    if (addon_name == "event")
      handled = event_command(cmd, call);
    else if (Addon* a = addon(addon_name))
      handled = a->invoke(*this, cmd, call, perm);
    if (!handled) responder.reject("Command " + call.command + " not found");
    return;
  }
  std::string name = call.command;
  if (!invoke_ || !invoke_(*this, call)) responder.reject("Command " + name + " not found");
}

void AppImpl::run() {
  for (auto& a : addons_) {
    a->setup(*this);
    trace("addon-setup", a->name());
  }
  create_config_windows();
  if (setup_) {
    if (auto r = setup_(*this); !r) {
      std::fprintf(stderr, "[Shell] Setup failed: %s\n", r.error().c_str());
      shell::exit(1);
    }
    trace("setup-done");
  }
  if (trace_enabled()) post_main([] { trace("loop-running"); });
  gtk_main();
  shell::exit(0);
}

// ---- Builder ---------------------------------------------------------------------------

Builder& Builder::plugin(std::unique_ptr<Addon> a) {
  addons_.push_back(std::move(a));
  return *this;
}
Builder& Builder::on_window_event(WindowEventListener l) {
  window_listener_ = std::move(l);
  return *this;
}
Builder& Builder::setup(SetupHook h) {
  setup_ = std::move(h);
  return *this;
}
Builder& Builder::invoke_handler(InvokeHandler h) {
  invoke_ = std::move(h);
  return *this;
}
Builder& Builder::automation(bool enabled) {
  automation_ = enabled;
  return *this;
}

std::expected<App*, std::string> Builder::build(Context ctx) {
  if (g_app) return std::unexpected("the application is built already");
  g_main_thread = std::this_thread::get_id();
  trace("build");
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
  trace("gtk-init");
  auto* a = new AppImpl();
  a->ctx_ = std::move(ctx);
  a->addons_ = std::move(addons_);
  a->window_listener_ = std::move(window_listener_);
  a->setup_ = std::move(setup_);
  a->invoke_ = std::move(invoke_);
  a->automation_ = automation_;
  g_app = a;
  if (a->ctx_.default_icon.rgba) {
    const Icon& ic = a->ctx_.default_icon;
    GdkPixbuf* pb = gdk_pixbuf_new_from_data(ic.rgba, GDK_COLORSPACE_RGB, TRUE, 8, ic.width,
                                             ic.height, ic.width * 4, nullptr, nullptr);
    gtk_window_set_default_icon(pb);
    g_object_unref(pb);
  }
  a->make_web_context();
  trace("web-context");
  return a;
}

// ---- free functions ---------------------------------------------------------------------

std::string_view shell_version() { return "1.0.0"; }

App* app() { return g_app; }

bool on_main_thread() { return std::this_thread::get_id() == g_main_thread; }

void post_main(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)),
                  delete_posted);
}

void query_main_impl(std::function<void()> fn) {
  if (on_main_thread()) return fn();
  std::promise<void> done;
  auto fut = done.get_future();
  post_main([&] {
    fn();
    done.set_value();
  });
  fut.wait();
}

void emit(std::string name, OrderedJson payload) {
  post_main([name = std::move(name), payload = std::move(payload)] {
    if (g_app) g_app->emit_all(name, payload);
  });
}

void emit_json_now(const std::string& name, const std::string& payload_json) {
  if (g_app) g_app->emit_all_text(name, payload_json);
}

void emit_json_batch_now(const std::string& name, std::vector<std::string>& payloads_json,
                         std::function<void()> done) {
  if (g_app) {
    g_app->emit_batch_text(name, payloads_json, std::move(done));
  } else if (done) {
    done();
  }
}

void emit_to(std::string label, std::string name, OrderedJson payload) {
  post_main([label = std::move(label), name = std::move(name), payload = std::move(payload)] {
    if (!g_app) return;
    if (auto* w = static_cast<WindowImpl*>(g_app->window(label)); w && w->listeners_.contains(name))
      g_app->deliver(*w, name, payload.dump());
  });
}

void exit(int status) {
  if (!on_main_thread() && g_app) {
    post_main([status] { shell::exit(status); });
    for (;;) pause();
  }
  static bool once = false;
  if (!once && g_app) {
    once = true;
    g_app->exiting_ = true;
    for (auto& a : g_app->addons_) a->on_exit(*g_app);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace shell
