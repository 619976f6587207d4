#pragma once
// The desktop web-view application shell: windows by label, the app:// and ipc:// schemes,
// the bridge, the event bus, the permission check and the add-ons. Main-thread API unless noted.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/args.hpp"
#include "shell/assets.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace shell {

using OrderedJson = nlohmann::ordered_json;

// Version text of this shell library (answered by plugin:app|shell_version).
std::string_view shell_version();

struct Rgba {
  std::uint8_t r, g, b, a;
};

struct WindowConfig {
  std::string label;
  std::string url;  // path inside the asset set, e.g. "index.html"
  std::string title;
  int width = 800, height = 600;
  std::optional<int> min_width, min_height, max_width, max_height;
  std::optional<int> x, y;
  bool center = false;
  bool visible = true;
  bool decorations = true;
  bool resizable = true;
  bool minimizable = true;  // offered by the window manager
  bool maximizable = true;
  bool focus = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool dark_theme = false;
  std::optional<Rgba> background;
  bool drag_drop = true;  // the web view takes dropped files and links
  // Label of a window whose web process this window's view joins, instead of starting one.
  std::string web_process_of;
};

// A monitor's full area (not its work area) in physical pixels, and its scale factor.
struct Monitor {
  int x = 0, y = 0, width = 0, height = 0;
  double scale = 1.0;
};

struct Icon {
  int width = 0, height = 0;
  const std::uint8_t* rgba = nullptr;  // row by row from the top-left pixel
};

class App;
class Window;

// JSON text as the shell writes it to pages: bytes that are not UTF-8 (a system error text in
// another encoding, a file name) become U+FFFD instead of failing the whole answer.
template <class J>
std::string json_text(const J& value) {
  return value.dump(-1, ' ', false, J::error_handler_t::replace);
}

// The answer to one bridge call; may be used from any thread, exactly once. A responder
// dropped unanswered rejects with "the command ended without an answer".
class Responder {
 public:
  // Finishes the call with an HTTP status (200 or 400) and the JSON body; called once.
  using Finish = std::function<void(int status, std::string body)>;
  explicit Responder(Finish finish);
  void resolve(OrderedJson value) const;
  void reject(std::string error) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct Invocation {
  std::string command;
  Json args;           // always an object
  std::string label;   // the calling window's label (from the calling view)
  Responder responder;
};

// Result of the permission check for a plugin: call.
struct Permission {
  bool allowed = false;
  std::vector<Json> allow_scope;  // scope entries from the applying grants and the global scope
  std::vector<Json> deny_scope;
};
using PermissionCheck =
    std::function<Permission(std::string_view key, std::string_view label, bool local)>;

class Addon;
struct Context;

// One call of an add-on command, as its handler sees it.
struct Call {
  App& app;
  Addon& addon;
  const ArgReader& args;     // the argument object, read under the command's own name
  const std::string& label;  // the calling window
  const Responder& responder;
  const Permission& scopes;  // what the grants allow the add-on to touch

  std::string_view command() const { return args.command(); }
  void resolve(OrderedJson value) const { responder.resolve(std::move(value)); }
  void reject(std::string error) const { responder.reject(std::move(error)); }
};

// One row of an add-on's command table: the name after "plugin:<add-on>|" and its handler.
struct Command {
  std::string_view name;
  void (*run)(const Call&);
};

// The row handler for a member function of the add-on: {"fetch", member<&HttpAddon::fetch>}.
template <auto Method>
void member(const Call& call);

// The row of that name, or none.
const Command* find_command(std::span<const Command> table, std::string_view name);

// A shell add-on: its command table under plugin:<name>|..., set-up and exit hooks.
class Addon {
 public:
  virtual ~Addon() = default;
  virtual std::string_view name() const = 0;
  virtual std::span<const Command> commands() const { return {}; }
  // The builder has the program's context; the display is not open yet.
  virtual void on_build(const Context&) {}
  virtual void setup(App&) {}
  virtual void on_exit(App&) {}
  virtual void on_window_created(App&, Window&) {}
};

namespace detail {
template <class M>
struct MemberOf;
template <class C>
struct MemberOf<void (C::*)(const Call&)> {
  using type = C;
};
}  // namespace detail

template <auto Method>
void member(const Call& call) {
  using Self = typename detail::MemberOf<decltype(Method)>::type;
  (static_cast<Self&>(call.addon).*Method)(call);
}

enum class WindowEventKind { close_requested, destroyed, resized, moved, focused, unfocused };
struct WindowEvent {
  WindowEventKind kind;
  bool prevent_close = false;  // set by a listener of close_requested
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual GtkWindow* gtk_window() const = 0;
  virtual WebKitWebView* web_view() const = 0;
  void show();
  void hide();
  void minimize();
  void unminimize();
  void focus();
  void close();  // destroys the window
  bool is_visible() const;
  // Outer size in physical pixels; while never shown, the size it will be shown at.
  std::pair<int, int> outer_size() const;
  // Moves the outer top-left corner, in physical pixels.
  void set_outer_position(int x, int y);
  // The monitor the window is on (realizing a never-shown window); none without monitors.
  std::optional<Monitor> current_monitor();
  // True: mouse input passes through to whatever lies below; false: the window takes it again.
  void set_ignore_cursor_events(bool ignore);
};

// Names of the single-instance hand-over on the session bus.
struct SingleInstanceNames {
  std::string bus_name;     // e.g. "org.example.App.SingleInstance"
  std::string object_path;  // e.g. "/org/example/App/SingleInstance"
};

// What the program tells the shell about itself; the shell holds no value of its own.
struct Context {
  std::string identifier;  // names the per-user folders
  std::string product_name;
  std::string version;
  std::vector<WindowConfig> windows;  // created hidden or shown when the loop starts
  AssetSet assets;
  Icon default_icon;
  PermissionCheck permissions;
  std::string dev_server;  // an origin that counts as the app origin, or empty
  OrderedJson addon_settings = OrderedJson::object();  // each add-on's settings under its name
  std::vector<std::string> reserved_labels;  // labels a page may not give a window it opens
  std::string automation_window;             // the window a WebDriver session drives
  SingleInstanceNames single_instance;
  std::string page_global;  // the name of the pages' bridge object on `window`
};

using InvokeHandler = std::function<bool(App&, Invocation&)>;
using SetupHook = std::function<std::expected<void, std::string>(App&)>;
using WindowEventListener = std::function<void(App&, Window&, WindowEvent&)>;

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Addon> addon);
  Builder& on_window_event(WindowEventListener l);
  Builder& setup(SetupHook h);
  Builder& invoke_handler(InvokeHandler h);
  Builder& automation(bool enabled);
  std::expected<App*, std::string> build(Context ctx);

 private:
  std::vector<std::unique_ptr<Addon>> addons_;
  WindowEventListener window_listener_;
  SetupHook setup_;
  InvokeHandler invoke_;
  bool automation_ = false;
};

class App {
 public:
  virtual ~App() = default;
  // Runs the loop; never returns (the process ends through shell::exit).
  [[noreturn]] virtual void run() = 0;
  virtual Window* window(std::string_view label) = 0;
  virtual std::expected<Window*, std::string> create_window(const WindowConfig& cfg) = 0;
  virtual std::vector<Window*> windows() = 0;
  virtual Addon* addon(std::string_view name) = 0;
  virtual const Context& context() const = 0;
  virtual WebKitWebContext* web_context() = 0;
};

// The one application, once built.
App* app();

// The primary monitor, or none when the display names none (main thread).
std::optional<Monitor> primary_monitor();

// Posts to the main thread (any thread).
void post_main(std::function<void()> fn);
// Runs on the main thread and waits; inline when already there. Never call from a task
// that the main thread may be waiting on.
template <class F>
auto query_main(F&& fn) -> decltype(fn());
bool on_main_thread();
void query_main_impl(std::function<void()> fn);

// Events to every web view with a listener for the name (any thread).
void emit(std::string name, OrderedJson payload);
void emit_to(std::string label, std::string name, OrderedJson payload);
// The same, on the main thread only, with the payload already JSON text: delivered at once,
// so a caller that hands over many events posts once for all of them.
void emit_json_now(const std::string& name, const std::string& payload_json);
// Several events of one name, in order, in one page call per web view (payloads moved from);
// `done` runs on the main thread once every view has run the call or can no longer.
void emit_json_batch_now(const std::string& name, std::vector<std::string>& payloads_json,
                         std::function<void()> done);

// Runs the add-ons' exit hooks once, on the main thread, and ends the process.
[[noreturn]] void exit(int status);

template <class F>
auto query_main(F&& fn) -> decltype(fn()) {
  using R = decltype(fn());
  if constexpr (std::is_void_v<R>) {
    query_main_impl(std::function<void()>(std::forward<F>(fn)));
  } else {
    std::optional<R> out;
    query_main_impl([&] { out.emplace(fn()); });
    return std::move(*out);
  }
}

}  // namespace shell
