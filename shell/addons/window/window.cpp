// plugin:window|...: queries and changes of the calling window or of the one named by `label`.
#include <gtk/gtk.h>

#include <string_view>

#include "addons.hpp"

namespace shell {
namespace {

// Pages of the program itself; create_page_window accepts a URL containing a colon only when it
// starts with this.
constexpr std::string_view kAppPrefix = "app://localhost/";

int scale_of(GtkWindow* w) {
  return gtk_widget_get_scale_factor(GTK_WIDGET(w));
}

OrderedJson monitor_json(GdkMonitor* m) {
  // Callers pass on whatever monitor they found, so "no monitor" becomes a null answer here
  // instead of a check in each of them.
  if (!m) return nullptr;
  GdkRectangle g, work;
  gdk_monitor_get_geometry(m, &g);
  gdk_monitor_get_workarea(m, &work);
  // GDK reports monitor geometry in logical pixels; multiplying by the monitor's own scale gives
  // physical ones. A 1920 by 1080 area at scale 2 is answered as 3840 by 2160.
  const int s = gdk_monitor_get_scale_factor(m);
  const char* model = gdk_monitor_get_model(m);
  OrderedJson j;
  // GDK may know no model for a monitor; the name is then null, not an empty string.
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
  // A window not yet realized has no GdkWindow and reports no flags, so the tests built on this,
  // such as fullscreen and minimized, answer false for it.
  return gw ? gdk_window_get_state(gw) : static_cast<GdkWindowState>(0);
}

// A value given as {type: "Logical"|"Physical", ...}; physical values are divided by the scale.
std::optional<std::pair<int, int>> logical_pair(const Json& args, const char* a, const char* b,
                                                int scale) {
  auto it = args.find("value");
  if (it == args.end() || !it->is_object()) return std::nullopt;
  const ArgReader value(*it, "");
  // Reading doubles lets a page send fractions; both members must be present, or the caller
  // rejects the whole value.
  auto x = value.get<double>(a), y = value.get<double>(b);
  if (!x || !y) return std::nullopt;
  // Only the exact word "Physical" divides by the scale; a missing or different type counts as
  // logical.
  const bool physical = value.get<std::string>("type").value_or("Logical") == "Physical";
  const double d = physical ? scale : 1;
  // The casts cut towards zero: a physical 801 at scale 2 is 400.5 and becomes 400. A size of 1
  // becomes 0 this way, which is why set_size tests the result and not the input.
  return std::pair(static_cast<int>(*x / d), static_cast<int>(*y / d));
}

// The window a call acts on: the one named by `label`, else the caller's.
struct Target {
  Window& window;
  GtkWindow* gtk;
  GdkWindow* gdk;  // none before the window is realized
  int scale;
};

template <void (*Fn)(const Call&, const Target&)>
void on_target(const Call& c) {
  // The handler is a template argument, so each instance is a plain function that fits the command
  // table. Handlers run only once the window is found and needn't check for it.
  const std::string label = c.args.get<std::string>("label").value_or(c.label);
  Window* w = c.app.window(label);
  if (!w) return c.reject("window not found: " + label);
  GtkWindow* gtk = w->gtk_window();
  Fn(c, Target{*w, gtk, gtk_widget_get_window(GTK_WIDGET(gtk)), scale_of(gtk)});
}

// A change with no answer but done.
template <void (*Fn)(const Target&)>
void change(const Call& c, const Target& t) {
  Fn(t);
  c.resolve(nullptr);
}

bool kept_above(GtkWindow* w) {
  // Data that was never set reads as null, hence as false; set_always_on_top writes this key.
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "shell-above")) != 0;
}

GdkDevice* pointer_device() {
  GdkDisplay* display = gdk_display_get_default();
  // Each step may yield nothing, without a display or a seat for instance, so callers must test
  // the result for null.
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

// ---- the application's windows and monitors

void get_all_windows(const Call& c) {
  OrderedJson labels = OrderedJson::array();
  for (Window* w : c.app.windows()) labels.push_back(w->label());
  c.resolve(labels);
}

void available_monitors(const Call& c) {
  GdkDisplay* display = gdk_display_get_default();
  OrderedJson list = OrderedJson::array();
  // The display is tested in the loop condition, so without one the page gets an empty array, not
  // an error.
  for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i)
    list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
  c.resolve(list);
}

void primary_monitor(const Call& c) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* m = display ? gdk_display_get_primary_monitor(display) : nullptr;
  // Some display systems, Wayland among them, name no primary monitor; the first one then stands
  // in. Null is left for no display or no monitors.
  if (!m && display && gdk_display_get_n_monitors(display) > 0)
    m = gdk_display_get_monitor(display, 0);
  c.resolve(monitor_json(m));
}

void monitor_from_point(const Call& c) {
  auto x = c.args.get<double>("x"), y = c.args.get<double>("y");
  // Names the argument that is absent, and "x" when both are.
  if (!x || !y) return c.reject(c.args.missing(x ? "y" : "x"));
  GdkDisplay* display = gdk_display_get_default();
  // Fractions are cut off. For a point outside all monitors GDK picks a nearby one, so the answer
  // needn't contain the point.
  GdkMonitor* m = display ? gdk_display_get_monitor_at_point(display, int(*x), int(*y)) : nullptr;
  c.resolve(monitor_json(m));
}

void cursor_position(const Call& c) {
  GdkDevice* pointer = pointer_device();
  if (!pointer) return c.reject("no pointer device");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  c.resolve(xy(x, y));
}

// Names of other systems' activities and scenes; none here.
void none(const Call& c) {
  c.resolve(nullptr);
}

void create(const Call& c) {
  auto opts = c.args.json().find("options");
  // Accepts the options nested or as the bare arguments, then leaves the checks and defaults to
  // create_page_window; its error text reaches the page unchanged.
  auto w = create_page_window(c.app, opts != c.args.json().end() ? *opts : c.args.json());
  if (!w) return c.reject(w.error());
  c.resolve(nullptr);
}

// ---- queries

void inner_position(const Call& c, const Target& t) {
  int x = 0, y = 0;
  // Once realized, the origin of the GdkWindow in root coordinates is used; before that only the
  // position GTK holds is known. Both are logical and are scaled in the answer.
  if (t.gdk)
    gdk_window_get_origin(t.gdk, &x, &y);
  else
    gtk_window_get_position(t.gtk, &x, &y);
  c.resolve(xy(x * t.scale, y * t.scale));
}

// The frame around the window: its extents once realized, else what GTK was asked for.
GdkRectangle outer_frame(const Target& t) {
  // Results are in logical pixels; outer_position and outer_size multiply by the scale, so it must
  // not be applied here too.
  GdkRectangle f{};
  if (t.gdk) {
    gdk_window_get_frame_extents(t.gdk, &f);
    return f;
  }
  gtk_window_get_position(t.gtk, &f.x, &f.y);
  gtk_window_get_size(t.gtk, &f.width, &f.height);
  return f;
}

void outer_position(const Call& c, const Target& t) {
  const GdkRectangle f = outer_frame(t);
  c.resolve(xy(f.x * t.scale, f.y * t.scale));
}

void inner_size(const Call& c, const Target& t) {
  int width = 0, height = 0;
  gtk_window_get_size(t.gtk, &width, &height);
  c.resolve(wh(width * t.scale, height * t.scale));
}

void outer_size(const Call& c, const Target& t) {
  const GdkRectangle f = outer_frame(t);
  c.resolve(wh(f.width * t.scale, f.height * t.scale));
}

void current_monitor(const Call& c, const Target& t) {
  GdkDisplay* display = gdk_display_get_default();
  // Before the window is realized it lies on no monitor, and the answer is null.
  c.resolve(
      monitor_json(t.gdk && display ? gdk_display_get_monitor_at_window(display, t.gdk) : nullptr));
}

void scale_factor(const Call& c, const Target& t) {
  c.resolve(t.scale);
}

void title(const Call& c, const Target& t) {
  const char* text = gtk_window_get_title(t.gtk);
  // GTK returns null for a window without a title; the page gets an empty string instead, so the
  // answer is a string either way.
  c.resolve(text ? text : "");
}

void theme(const Call& c, const Target&) {
  gboolean dark = FALSE;
  // Reads the application's dark preference and not the name of the theme. The variable must be a
  // gboolean, since g_object_get writes one through the pointer.
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  c.resolve(dark ? "dark" : "light");
}

// A yes-or-no query of the window.
template <bool (*Test)(const Target&)>
void query(const Call& c, const Target& t) {
  // Turns a plain test into a command: the tests below only return a bool, and answering the page
  // happens here.
  c.resolve(Test(t));
}

bool always_on_top(const Target& t) {
  // The window manager's flag is absent before the window is realized and may not be reported at
  // all, so the mark left by set_always_on_top counts as well.
  return bool(state_of(t.gtk) & GDK_WINDOW_STATE_ABOVE) || kept_above(t.gtk);
}
bool closable(const Target& t) {
  return gtk_window_get_deletable(t.gtk);
}
bool decorated(const Target& t) {
  return gtk_window_get_decorated(t.gtk);
}
bool enabled(const Target& t) {
  return gtk_widget_get_sensitive(GTK_WIDGET(t.gtk));
}
bool focused(const Target& t) {
  return gtk_window_is_active(t.gtk);
}
bool fullscreen(const Target& t) {
  return state_of(t.gtk) & GDK_WINDOW_STATE_FULLSCREEN;
}
bool resizable(const Target& t) {
  return gtk_window_get_resizable(t.gtk);
}
bool maximized(const Target& t) {
  return gtk_window_is_maximized(t.gtk);
}
bool minimizable(const Target&) {
  // GTK has no such property to ask for, unlike resizable or deletable, so the answer is constant.
  return true;
}
bool minimized(const Target& t) {
  return state_of(t.gtk) & GDK_WINDOW_STATE_ICONIFIED;
}
bool visible(const Target& t) {
  return t.window.is_visible();
}

// ---- changes

void start_dragging(const Call& c, const Target& t) {
  GdkDevice* pointer = pointer_device();
  // The drag begins at the pointer and is carried out on the GdkWindow, so without either there is
  // nothing to start from.
  if (!pointer || !t.gdk) return c.reject("the window cannot be dragged now");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // Button 1 is the primary one, which the user is expected to be holding. The coordinates are
  // root ones, as gdk_device_get_position gives them, and the current time is passed because no
  // event is at hand.
  gtk_window_begin_move_drag(t.gtk, 1, x, y, GDK_CURRENT_TIME);
  c.resolve(nullptr);
}

void flip_maximized(const Target& t) {
  // Decides from the state GTK knows now. Maximizing is a request to the window manager, so a
  // second call made before the first has taken effect may ask for the same thing again.
  if (gtk_window_is_maximized(t.gtk))
    gtk_window_unmaximize(t.gtk);
  else
    gtk_window_maximize(t.gtk);
}
// The title bar's double click: only a resizable window.
void internal_toggle_maximize(const Target& t) {
  if (gtk_window_get_resizable(t.gtk)) flip_maximized(t);
}
// Same path as the window manager's close: the close request decides.
void close(const Target& t) {
  // The answer tells the page that closing was requested, not that the window is gone; a handler
  // of the delete event may still keep it open.
  gtk_window_close(t.gtk);
}
void hide(const Target& t) {
  t.window.hide();
}
void show(const Target& t) {
  t.window.show();
}
void maximize(const Target& t) {
  // Like the other state changes here, this only asks the window manager; the page is answered
  // without waiting, so a query right after may still see the old state.
  gtk_window_maximize(t.gtk);
}
void unmaximize(const Target& t) {
  gtk_window_unmaximize(t.gtk);
}
void minimize(const Target& t) {
  gtk_window_iconify(t.gtk);
}
void set_focus(const Target& t) {
  t.window.focus();
}

// A change that takes `value` as a boolean.
template <void (*Fn)(const Target&, bool)>
void switch_to(const Call& c, const Target& t) {
  // The value is checked before Fn runs, so a missing or non-boolean one changes nothing.
  auto v = c.args.get<bool>("value");
  if (!v) return c.reject(c.args.invalid("value", "expected a boolean"));
  Fn(t, *v);
  c.resolve(nullptr);
}

void set_always_on_top(const Target& t, bool on) {
  gtk_window_set_keep_above(t.gtk, on);
  // Kept on the window object itself, so it goes away with the window. Both directions write it;
  // otherwise always_on_top would go on answering true after the setting is turned off.
  g_object_set_data(G_OBJECT(t.gtk), "shell-above", GINT_TO_POINTER(on ? 1 : 0));
}
void set_fullscreen(const Target& t, bool on) {
  on ? gtk_window_fullscreen(t.gtk) : gtk_window_unfullscreen(t.gtk);
}
void set_ignore_cursor_events(const Target& t, bool on) {
  t.window.set_ignore_cursor_events(on);
}

void set_position(const Call& c, const Target& t) {
  auto p = logical_pair(c.args.json(), "x", "y", t.scale);
  if (!p) return c.reject(c.args.invalid("value", "expected a position"));
  // Takes logical pixels, which logical_pair has already produced. Negative positions pass, as a
  // monitor may lie left of or above the origin.
  gtk_window_move(t.gtk, p->first, p->second);
  c.resolve(nullptr);
}

void set_size(const Call& c, const Target& t) {
  auto p = logical_pair(c.args.json(), "width", "height", t.scale);
  // Tested after the division, since GTK requires sizes above zero: a physical width of 1 at scale
  // 2 has become 0 and is refused.
  if (!p || p->first <= 0 || p->second <= 0)
    return c.reject(c.args.invalid("value", "expected a size"));
  gtk_window_resize(t.gtk, p->first, p->second);
  c.resolve(nullptr);
}

// Wrappers nest from the outside in: on_target finds the window, then change, query or switch_to
// adapts the inner function to a call. Entries without on_target concern the whole program or
// create a window. A window counts as maximizable when it is resizable. The two toggles differ:
// toggle_maximize works on a fixed-size window too.
constexpr Command kCommands[] = {
    {"activity_name", none},
    {"available_monitors", available_monitors},
    {"close", on_target<change<close>>},
    {"create", create},
    {"current_monitor", on_target<current_monitor>},
    {"cursor_position", cursor_position},
    {"get_all_windows", get_all_windows},
    {"hide", on_target<change<hide>>},
    {"inner_position", on_target<inner_position>},
    {"inner_size", on_target<inner_size>},
    {"internal_toggle_maximize", on_target<change<internal_toggle_maximize>>},
    {"is_always_on_top", on_target<query<always_on_top>>},
    {"is_closable", on_target<query<closable>>},
    {"is_decorated", on_target<query<decorated>>},
    {"is_enabled", on_target<query<enabled>>},
    {"is_focused", on_target<query<focused>>},
    {"is_fullscreen", on_target<query<fullscreen>>},
    {"is_maximizable", on_target<query<resizable>>},
    {"is_maximized", on_target<query<maximized>>},
    {"is_minimizable", on_target<query<minimizable>>},
    {"is_minimized", on_target<query<minimized>>},
    {"is_resizable", on_target<query<resizable>>},
    {"is_visible", on_target<query<visible>>},
    {"maximize", on_target<change<maximize>>},
    {"minimize", on_target<change<minimize>>},
    {"monitor_from_point", monitor_from_point},
    {"outer_position", on_target<outer_position>},
    {"outer_size", on_target<outer_size>},
    {"primary_monitor", primary_monitor},
    {"scale_factor", on_target<scale_factor>},
    {"scene_identifier", none},
    {"set_always_on_top", on_target<switch_to<set_always_on_top>>},
    {"set_focus", on_target<change<set_focus>>},
    {"set_fullscreen", on_target<switch_to<set_fullscreen>>},
    {"set_ignore_cursor_events", on_target<switch_to<set_ignore_cursor_events>>},
    {"set_position", on_target<set_position>},
    {"set_size", on_target<set_size>},
    {"show", on_target<change<show>>},
    {"start_dragging", on_target<start_dragging>},
    {"theme", on_target<theme>},
    {"title", on_target<title>},
    {"toggle_maximize", on_target<change<flip_maximized>>},
    {"unmaximize", on_target<change<unmaximize>>},
};

}  // namespace

// Shared by the window and webview commands, so both apply the same rules. Everything that can be
// refused is checked before the configuration is filled in, and a refusal leaves no window behind.
std::expected<Window*, std::string> create_page_window(App& app, const Json& options) {
  const ArgReader o(options, "create");
  auto label = o.get<std::string>("label");
  // Windows are looked up by label, so an empty one is treated like a missing one.
  if (!label || label->empty()) return std::unexpected(o.missing("label"));
  for (const auto& reserved : app.context().reserved_labels)
    if (*label == reserved) return std::unexpected("the label " + *label + " is reserved");
  // Labels must stay unique: commands find their window by label, and a duplicate would make that
  // ambiguous.
  if (app.window(*label)) return std::unexpected("a window labelled " + *label + " already exists");
  std::string url = o.get<std::string>("url").value_or("index.html");
  if (url.find(':') != std::string::npos && !url.starts_with(kAppPrefix))
    return std::unexpected("only app:// pages open in a program window: " + url);
  // A URL starting with two slashes has no scheme but names another host, so the colon test alone
  // would let "//host/page" through.
  if (url.starts_with("//"))
    return std::unexpected("only app:// pages open in a program window: " + url);
  WindowConfig cfg;
  cfg.label = *label;
  cfg.url = url;
  cfg.title = o.get<std::string>("title").value_or("");
  // Sizes may come as fractions and are cut to whole pixels: 800.7 becomes 800.
  cfg.width = static_cast<int>(o.get<double>("width").value_or(800));
  cfg.height = static_cast<int>(o.get<double>("height").value_or(600));
  // A position counts only as a pair; x without y is ignored and both fields of the configuration
  // keep their defaults.
  if (auto x = o.get<double>("x"), y = o.get<double>("y"); x && y) cfg.x = int(*x), cfg.y = int(*y);
  cfg.center = o.get<bool>("center").value_or(false);
  cfg.visible = o.get<bool>("visible").value_or(true);
  cfg.decorations = o.get<bool>("decorations").value_or(true);
  cfg.resizable = o.get<bool>("resizable").value_or(true);
  cfg.focus = o.get<bool>("focus").value_or(true);
  cfg.transparent = o.get<bool>("transparent").value_or(false);
  cfg.always_on_top = o.get<bool>("alwaysOnTop").value_or(false);
  cfg.skip_taskbar = o.get<bool>("skipTaskbar").value_or(false);
  // A failure to create the window travels to the caller as the same kind of error text as the
  // refusals above.
  return app.create_window(cfg);
}

std::unique_ptr<Addon> make_window_addon() {
  // The handlers hold no state of their own, so a table is enough and no class is needed;
  // kCommands lives as long as the program.
  return std::make_unique<TableAddon>("window", kCommands);
}

}  // namespace shell
