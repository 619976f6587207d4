// plugin:webview|...: the web view of each window (one per window, labelled as its window).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "addons.hpp"
#include "common/args.hpp"

namespace shell {
namespace {

class WebviewAddon final : public Addon {
 public:
  std::string_view name() const override { return "webview"; }
  bool invoke(App& app, std::string_view cmd, const Invocation& call, const Permission&) override {
    const Responder& r = call.responder;
    if (cmd == "get_all_webviews") {
      OrderedJson list = OrderedJson::array();
      for (Window* w : app.windows())
        list.push_back({{"label", w->label()}, {"windowLabel", w->label()}});
      return r.resolve(list), true;
    }
    if (cmd == "create_webview_window") {
      auto opts = call.args.find("options");
      auto w = create_page_window(app, opts != call.args.end() ? *opts : call.args);
      if (!w) return r.reject(w.error()), true;
      return r.resolve(nullptr), true;
    }
    const std::string label = args::str(call.args, "label").value_or(call.label);
    Window* w = app.window(label);
    if (cmd != "webview_position" && cmd != "webview_size" && cmd != "set_webview_zoom" &&
        cmd != "internal_toggle_devtools")
      return false;
    if (!w || !w->web_view()) return r.reject("webview not found: " + label), true;
    GtkWidget* view = GTK_WIDGET(w->web_view());
    const int s = gtk_widget_get_scale_factor(view);
    if (cmd == "webview_position") {
      int x = 0, y = 0;
      if (gtk_widget_get_realized(view))
        gtk_widget_translate_coordinates(view, gtk_widget_get_toplevel(view), 0, 0, &x, &y);
      return r.resolve(OrderedJson{{"x", x * s}, {"y", y * s}}), true;
    }
    if (cmd == "webview_size") {
      GtkAllocation a;
      gtk_widget_get_allocation(view, &a);
      return r.resolve(OrderedJson{{"width", a.width * s}, {"height", a.height * s}}), true;
    }
    if (cmd == "set_webview_zoom") {
      auto v = args::number(call.args, "value");
      if (!v || *v <= 0)
        return r.reject(args::invalid("value", cmd, "expected a positive number")), true;
      webkit_web_view_set_zoom_level(w->web_view(), *v);
      return r.resolve(nullptr), true;
    }
    // internal_toggle_devtools: the inspector only in test and debug builds.
#if defined(SHELL_DEVTOOLS)
    WebKitSettings* settings = webkit_web_view_get_settings(w->web_view());
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(w->web_view());
    if (webkit_web_inspector_is_attached(inspector) || webkit_web_inspector_get_web_view(inspector))
      webkit_web_inspector_close(inspector);
    else
      webkit_web_inspector_show(inspector);
#endif
    r.resolve(nullptr);
    return true;
  }
};

}  // namespace

std::unique_ptr<Addon> make_webview_addon() {
  return std::make_unique<WebviewAddon>();
}

}  // namespace shell
