// plugin:notification|...: desktop notifications through org.freedesktop.Notifications on the
// session bus. Calls run on threads of their own so the main loop never waits on the bus.
#include <gio/gio.h>

#include <mutex>
#include <thread>

#include "addons.hpp"

namespace shell {
namespace {

// Used both as the bus name and as the interface name in the calls below.
constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// Looks at each input character once, so the ampersands it writes are not escaped a second time.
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
  // Cutting seven characters removes the scheme and leaves the path.
  if (icon.starts_with("file://")) return icon.substr(7);
  return std::nullopt;
}

// Everything a worker thread needs for one notification, gathered beforehand so that the worker
// does not read the App.
struct Note {
  std::string app_name, title, body, icon;
  Icon fallback;
};

void granted(const Call& c) {
  c.resolve("granted");
}
void is_permission_granted(const Call& c) {
  c.resolve(true);
}
void none_listed(const Call& c) {
  c.resolve(OrderedJson::array());
}
// Channels, action types and listeners exist only on other systems.
void elsewhere(const Call& c) {
  c.resolve(nullptr);
}

class NotificationAddon final : public Addon {
 public:
  std::string_view name() const override { return "notification"; }
  std::span<const Command> commands() const override;

  void notify(const Call& c) {
    // The fields may be wrapped in "options" or stand directly in the arguments.
    const ArgReader& o = c.args.json().contains("options") && c.args.json()["options"].is_object()
                             ? c.args.object("options")
                             : c.args;
    send_all({note_from(c.app, o)}, c.responder);
  }

  // Entries that are not objects are skipped, and a missing or empty list still resolves.
  void batch(const Call& c) {
    std::vector<Note> notes;
    if (auto it = c.args.json().find("notifications"); it != c.args.json().end() && it->is_array())
      for (const auto& o : *it)
        if (o.is_object()) notes.push_back(note_from(c.app, ArgReader(o, c.command())));
    send_all(std::move(notes), c.responder);
  }

 private:
  static Note note_from(App& app, const ArgReader& o) {
    return {app.context().product_name, o.get<std::string>("title").value_or(""),
            o.get<std::string>("body").value_or(""), o.get<std::string>("icon").value_or(""),
            app.context().default_icon};
  }

  // Sends the notes in order on one thread and answers once. The first failure rejects the call
  // and drops the notes after it, while those before it have already been shown.
  void send_all(std::vector<Note> notes, Responder r) {
    std::thread([this, notes = std::move(notes), r] {
      for (const auto& n : notes)
        if (auto s = send(n); !s) return r.reject(s.error());
      r.resolve(nullptr);
    }).detach();
  }

  std::expected<void, std::string> send(const Note& n) {
    g_autoptr(GError) err = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (!bus) return std::unexpected(err ? err->message : "no session bus");
    const bool markup = body_markup(bus);
    std::string app_icon;
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // A local icon goes by path. Without one, which includes a remote address, the program's own
    // pixels are sent as a hint, if there are any.
    if (auto local = local_icon(n.icon)) {
      app_icon = *local;
    } else if (n.fallback.rgba) {
      // The program's own icon as pixels: (width, height, rowstride, alpha, bits, channels, data).
      const gsize size = gsize(n.fallback.width) * gsize(n.fallback.height) * 4;
      // The array is copied into the variant. A 16 by 16 icon gives 16 * 16 * 4 = 1024 bytes and a
      // row stride of 64.
      GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, n.fallback.rgba, size, 1);
      g_variant_builder_add(&hints, "{sv}", "image-data",
                            g_variant_new("(iiibii@ay)", n.fallback.width, n.fallback.height,
                                          n.fallback.width * 4, TRUE, 8, 4, data));
    }
    // Escaped only for services that render markup; others would show the escapes as plain text.
    const std::string body = markup ? escape_markup(n.body) : n.body;
    // The 0 asks for a new notification instead of replacing one, the null stands for an empty
    // action list, and -1 leaves the display time to the service. The call waits at most 5 seconds
    // and takes over the hints builder.
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, kName, kPath, kName, "Notify",
        g_variant_new("(susssasa{sv}i)", n.app_name.c_str(), 0u, app_icon.c_str(), n.title.c_str(),
                      body.c_str(), nullptr, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &err);
    if (!reply)
      return std::unexpected(err ? err->message : "the notification service did not answer");
    return {};
  }

  // Whether the service renders markup in bodies (asked once).
  bool body_markup(GDBusConnection* bus) {
    // Held during the bus call, so notifications sent at the same moment wait for the first answer
    // instead of each asking.
    std::lock_guard lock(mu_);
    if (markup_known_) return markup_;
    g_autoptr(GVariant) caps = g_dbus_connection_call_sync(
        bus, kName, kPath, kName, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    // Returns without setting markup_known_, so the next notification asks again.
    if (!caps) return true;  // unknown: escaping is the safe reading
    g_autoptr(GVariantIter) it = nullptr;
    const char* cap = nullptr;
    // The strings read from the iterator are borrowed from caps, which stays alive until the
    // return.
    g_variant_get(caps, "(as)", &it);
    while (g_variant_iter_next(it, "&s", &cap)) markup_ |= std::string_view(cap) == "body-markup";
    markup_known_ = true;
    return markup_;
  }

  std::mutex mu_;
  bool markup_known_ = false, markup_ = false;
};

// "show" and "notify" run the same method. Permission queries are answered as granted without a
// prompt, and the listing commands give an empty array.
constexpr Command kCommands[] = {
    {"batch", member<&NotificationAddon::batch>},
    {"cancel", elsewhere},
    {"check_permissions", granted},
    {"create_channel", elsewhere},
    {"delete_channel", elsewhere},
    {"get_active", none_listed},
    {"get_pending", none_listed},
    {"is_permission_granted", is_permission_granted},
    {"list_channels", none_listed},
    {"notify", member<&NotificationAddon::notify>},
    {"permission_state", granted},
    {"register_action_types", elsewhere},
    {"register_listener", elsewhere},
    {"remove_active", elsewhere},
    {"request_permission", granted},
    {"show", member<&NotificationAddon::notify>},
};

std::span<const Command> NotificationAddon::commands() const {
  return kCommands;
}

}  // namespace

std::unique_ptr<Addon> make_notification_addon() {
  return std::make_unique<NotificationAddon>();
}

}  // namespace shell
