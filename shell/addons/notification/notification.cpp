// plugin:notification|...: desktop notifications through org.freedesktop.Notifications on the
// session bus. Calls run on threads of their own so the main loop never waits on the bus.
#include <gio/gio.h>

#include <mutex>
#include <thread>

#include "addons.hpp"
#include "common/args.hpp"

namespace shell {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

std::string escape_markup(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// A local file is passed on; remote addresses are never fetched.
std::optional<std::string> local_icon(const std::string& icon) {
  if (icon.starts_with("/")) return icon;
  if (icon.starts_with("file://")) return icon.substr(7);
  return std::nullopt;
}

struct Note {
  std::string app_name, title, body, icon;
  Icon fallback;
};

class NotificationAddon final : public Addon {
 public:
  std::string_view name() const override { return "notification"; }

  bool invoke(App& app, std::string_view cmd, const Invocation& call, const Permission&) override {
    const Responder& r = call.responder;
    if (cmd == "notify" || cmd == "show") {
      const Json& o = call.args.contains("options") && call.args["options"].is_object()
                          ? call.args["options"]
                          : call.args;
      send_all({note_from(app, o)}, r);
      return true;
    }
    if (cmd == "batch") {
      std::vector<Note> notes;
      if (auto it = call.args.find("notifications"); it != call.args.end() && it->is_array())
        for (const auto& o : *it)
          if (o.is_object()) notes.push_back(note_from(app, o));
      send_all(std::move(notes), r);
      return true;
    }
    if (cmd == "is_permission_granted") return r.resolve(true), true;
    if (cmd == "request_permission" || cmd == "permission_state" || cmd == "check_permissions")
      return r.resolve("granted"), true;
    if (cmd == "get_active" || cmd == "get_pending" || cmd == "list_channels")
      return r.resolve(OrderedJson::array()), true;
    // Channels, action types and listeners exist only on other systems.
    if (cmd == "create_channel" || cmd == "delete_channel" || cmd == "register_action_types" ||
        cmd == "register_listener" || cmd == "remove_active" || cmd == "cancel")
      return r.resolve(nullptr), true;
    return false;
  }

 private:
  static Note note_from(App& app, const Json& o) {
    return {app.context().product_name, args::str(o, "title").value_or(""),
            args::str(o, "body").value_or(""), args::str(o, "icon").value_or(""),
            app.context().default_icon};
  }

  void send_all(std::vector<Note> notes, Responder r) {
    std::thread([this, notes = std::move(notes), r] {
      for (const auto& n : notes)
        if (auto s = send(n); !s) return r.reject(s.error());
      r.resolve(nullptr);
    }).detach();
  }

  std::expected<void, std::string> send(const Note& n) {
    GError* err = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (!bus) {
      std::string e = err ? err->message : "no session bus";
      g_clear_error(&err);
      return std::unexpected(e);
    }
    const bool markup = body_markup(bus);
    std::string app_icon;
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (auto local = local_icon(n.icon)) {
      app_icon = *local;
    } else if (n.fallback.rgba) {
      // The program's own icon as pixels: (width, height, rowstride, alpha, bits, channels, data).
      const gsize size = gsize(n.fallback.width) * gsize(n.fallback.height) * 4;
      GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, n.fallback.rgba, size, 1);
      g_variant_builder_add(&hints, "{sv}", "image-data",
                            g_variant_new("(iiibii@ay)", n.fallback.width, n.fallback.height,
                                          n.fallback.width * 4, TRUE, 8, 4, data));
    }
    const std::string body = markup ? escape_markup(n.body) : n.body;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kName, kPath, kName, "Notify",
        g_variant_new("(susssasa{sv}i)", n.app_name.c_str(), 0u, app_icon.c_str(), n.title.c_str(),
                      body.c_str(), nullptr, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &err);
    g_object_unref(bus);
    if (!reply) {
      std::string e = err ? err->message : "the notification service did not answer";
      g_clear_error(&err);
      return std::unexpected(e);
    }
    g_variant_unref(reply);
    return {};
  }

  // Whether the service renders markup in bodies (asked once).
  bool body_markup(GDBusConnection* bus) {
    std::lock_guard lock(mu_);
    if (markup_known_) return markup_;
    GVariant* caps = g_dbus_connection_call_sync(bus, kName, kPath, kName, "GetCapabilities",
                                                 nullptr, G_VARIANT_TYPE("(as)"),
                                                 G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!caps) return true;  // unknown: escaping is the safe reading
    GVariantIter* it = nullptr;
    const char* cap = nullptr;
    g_variant_get(caps, "(as)", &it);
    while (g_variant_iter_next(it, "&s", &cap)) markup_ |= std::string_view(cap) == "body-markup";
    g_variant_iter_free(it);
    g_variant_unref(caps);
    markup_known_ = true;
    return markup_;
  }

  std::mutex mu_;
  bool markup_known_ = false, markup_ = false;
};

}  // namespace

std::unique_ptr<Addon> make_notification_addon() {
  return std::make_unique<NotificationAddon>();
}

}  // namespace shell
