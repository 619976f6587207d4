// plugin:webview|...: the web view of each window (one per window, labelled as its window).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "addons.hpp"

namespace shell {
namespace {

void get_all_webviews(const Call& c) {
  OrderedJson list = OrderedJson::array();
  // Both fields carry the same label, because a window and its view share one.
  for (Window* w : c.app.windows())
    list.push_back({{"label", w->label()}, {"windowLabel", w->label()}});
  c.resolve(list);
}

void create_webview_window(const Call& c) {
  // Options may come nested under "options" or as the arguments themselves; without the nested key
  // the whole argument object is read.
  auto opts = c.args.json().find("options");
  auto w = create_page_window(c.app, opts != c.args.json().end() ? *opts : c.args.json());
  if (!w) return c.reject(w.error());
  c.resolve(nullptr);
}

// The view named by `label`, else the caller's.
template <void (*Fn)(const Call&, WebKitWebView*)>
void on_view(const Call& c) {
  // Resolves the view once for the handlers it wraps, so they get a non-null view and never repeat
  // the lookup or its error.
  const std::string label = c.args.get<std::string>("label").value_or(c.label);
  Window* w = c.app.window(label);
  if (!w || !w->web_view()) return c.reject("webview not found: " + label);
  Fn(c, w->web_view());
}

void webview_position(const Call& c, WebKitWebView* v) {
  GtkWidget* view = GTK_WIDGET(v);
  const int s = gtk_widget_get_scale_factor(view);
  int x = 0, y = 0;
  // Coordinates can be translated only between realized widgets; before that the answer stays 0,
  // 0.
  if (gtk_widget_get_realized(view))
    gtk_widget_translate_coordinates(view, gtk_widget_get_toplevel(view), 0, 0, &x, &y);
  // GTK counts in logical pixels and the page is answered in physical ones: x = 10 at scale 2
  // becomes 20.
  c.resolve(OrderedJson{{"x", x * s}, {"y", y * s}});
}

void webview_size(const Call& c, WebKitWebView* v) {
  GtkWidget* view = GTK_WIDGET(v);
  const int s = gtk_widget_get_scale_factor(view);
  GtkAllocation a;
  gtk_widget_get_allocation(view, &a);
  c.resolve(OrderedJson{{"width", a.width * s}, {"height", a.height * s}});
}

void set_webview_zoom(const Call& c, WebKitWebView* v) {
  auto zoom = c.args.get<double>("value");
  // The level is a factor, 1.0 being the natural size, so zero and negative values are refused
  // before WebKit sees them.
  if (!zoom || *zoom <= 0) return c.reject(c.args.invalid("value", "expected a positive number"));
  webkit_web_view_set_zoom_level(v, *zoom);
  c.resolve(nullptr);
}

// The inspector only in test and debug builds.
void internal_toggle_devtools(const Call& c, [[maybe_unused]] WebKitWebView* v) {
#if defined(SHELL_DEVTOOLS)
  // The inspector is available only with developer extras on, so the setting comes before the
  // inspector is used.
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(v), TRUE);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(v);
  // An inspector in its own window is not attached but does have a web view; testing both lets the
  // toggle close either kind.
  if (webkit_web_inspector_is_attached(inspector) || webkit_web_inspector_get_web_view(inspector))
    webkit_web_inspector_close(inspector);
  else
    webkit_web_inspector_show(inspector);
#endif
  // Builds without SHELL_DEVTOOLS reach this line directly and answer null as well.
  c.resolve(nullptr);
}

constexpr Command kCommands[] = {
    {"create_webview_window", create_webview_window},
    {"get_all_webviews", get_all_webviews},
    {"internal_toggle_devtools", on_view<internal_toggle_devtools>},
    {"set_webview_zoom", on_view<set_webview_zoom>},
    {"webview_position", on_view<webview_position>},
    {"webview_size", on_view<webview_size>},
};

}  // namespace

std::unique_ptr<Addon> make_webview_addon() {
  return std::make_unique<TableAddon>("webview", kCommands);
}

}  // namespace shell
