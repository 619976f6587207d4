/*
 * Keeps one copy of the program running per session bus by claiming a D-Bus name. on_build stores
 * the names and setup makes the claim: the winner serves ExecuteCallback, while a later copy sends
 * it its arguments and working directory through hand_over and exits. On the winner's side
 * on_method_call checks the sender's user before passing them to deliver. When there is no session
 * bus or the name request fails, the program runs on without this guard. on_exit gives the name
 * back.
 */
#include "single-instance/single_instance.hpp"

#include "deep-link/links.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace shell {
namespace {

// Bounds each blocking bus call here except the release in on_exit, which has a shorter limit.
constexpr int kHandOverTimeoutMs = 5000;

// The argument types must agree with the "(ass)" that hand_over packs and the "(as&s)" that
// on_method_call unpacks, and the interface name with kSingleInstanceInterface.
const char kIntrospection[] =
    "<node><interface name='org.SingleInstance.DBus'>"
    "<method name='ExecuteCallback'><arg type='as' name='argv' direction='in'/>"
    "<arg type='s' name='cwd' direction='in'/></method>"
    "</interface></node>";

// Only a peer running as our own user may hand over arguments.
bool sender_is_same_user(GDBusConnection* bus, const char* sender) {
  if (!sender) return false;
  // The bus itself is asked who owns the sender's connection, so the answer does not rest on
  // anything the sender claims. A failed call or a timeout counts as a different user.
  g_autoptr(GVariant) r = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixUser", g_variant_new("(s)", sender), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, kHandOverTimeoutMs, nullptr, nullptr);
  if (!r) return false;
  guint32 uid = 0;
  g_variant_get(r, "(u)", &uid);
  return uid == ::getuid();
}

void on_method_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                    const gchar* method, GVariant* params, GDBusMethodInvocation* inv,
                    gpointer data) {
  auto* self = static_cast<SingleInstanceAddon*>(data);
  if (g_strcmp0(method, "ExecuteCallback") != 0) {
    g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.DBus.Error.UnknownMethod",
                                               "unknown method");
    return;
  }
  if (!sender_is_same_user(bus, sender)) {
    g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.DBus.Error.AccessDenied",
                                               "not the same user");
    return;
  }
  g_autoptr(GVariantIter) iter = nullptr;
  const gchar* cwd = nullptr;
  // The "&s" formats borrow text from params instead of copying it. The strings are therefore
  // copied into argv and dir before the reply gives up the invocation that holds params.
  g_variant_get(params, "(as&s)", &iter, &cwd);
  std::vector<std::string> argv;
  const gchar* arg = nullptr;
  while (g_variant_iter_next(iter, "&s", &arg)) argv.emplace_back(arg);
  std::string dir = cwd ? cwd : "";
  // Answered before deliver runs, so the other copy can exit without waiting for that work.
  g_dbus_method_invocation_return_value(inv, nullptr);
  if (App* a = app()) self->deliver(*a, std::move(argv), std::move(dir));
}

const GDBusInterfaceVTable kVTable = {on_method_call, nullptr, nullptr, {}};

// Argument strings must be UTF-8 on the bus.
std::string valid_utf8(const std::string& s) {
  // Invalid bytes become the replacement character, so a file name that is not UTF-8 arrives
  // altered rather than breaking the call. The result is copied into the string before the buffer
  // is freed.
  g_autofree gchar* v = g_utf8_make_valid(s.c_str(), static_cast<gssize>(s.size()));
  return v;
}

[[noreturn]] void hand_over(GDBusConnection* bus, const SingleInstanceNames& names) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
  for (const auto& a : process_argv()) g_variant_builder_add(&b, "s", valid_utf8(a).c_str());
  g_autofree gchar* cwd = g_get_current_dir();
  const std::string dir = valid_utf8(cwd ? cwd : "");
  g_autoptr(GError) err = nullptr;
  // The call consumes the builder. NO_AUTO_START keeps the bus from launching a service for the
  // name, since the arguments are meant for a copy that already runs.
  g_autoptr(GVariant) r = g_dbus_connection_call_sync(
      bus, names.bus_name.c_str(), names.object_path.c_str(), kSingleInstanceInterface,
      "ExecuteCallback", g_variant_new("(ass)", &b, dir.c_str()), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kHandOverTimeoutMs, nullptr, &err);
  if (!r) {
    std::fprintf(stderr, "[Deep Link] Could not reach the running instance: %s\n",
                 err ? err->message : "no answer");
    shell::exit(1);
  }
  shell::exit(0);
}

}  // namespace

void SingleInstanceAddon::on_build(const Context& ctx) {
  names_ = ctx.single_instance;
  built_ = true;
}

// On the main thread, on purpose: a claim on a thread of its own registered GIO's types there
// while GTK and WebKit registered theirs here, and GLib's type locks can deadlock across the two
// (a start-up that never showed a window, now and then on a busy machine).
SingleInstanceAddon::Claim SingleInstanceAddon::claim(SingleInstanceAddon* self) {
  Claim c;
  GError* err = nullptr;
  c.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!c.bus) {
    c.error = "[Single Instance] No session bus, running without single instance: " +
              std::string(err ? err->message : "unknown error");
    if (err) g_error_free(err);
    return c;
  }
  // The object exists before the name is taken, so a hand-over never finds the name without it.
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // The connection keeps self as a bare pointer, so the add-on must outlive the registration. A
  // result of 0 means it failed.
  guint reg = g_dbus_connection_register_object(c.bus, self->names_.object_path.c_str(),
                                                node->interfaces[0], &kVTable, self, nullptr,
                                                nullptr);
  g_dbus_node_info_unref(node);
  GVariant* r = g_dbus_connection_call_sync(
      c.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", self->names_.bus_name.c_str(), 4u /* DO_NOT_QUEUE */),
      G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, kHandOverTimeoutMs, nullptr, &err);
  if (!r) {
    c.error = "[Single Instance] Could not take the bus name, running without single instance: " +
              std::string(err ? err->message : "unknown error");
    if (err) g_error_free(err);
    return c;
  }
  guint32 reply = 0;
  g_variant_get(r, "(u)", &reply);
  g_variant_unref(r);
  c.owner = reply == 1 || reply == 4;  // primary owner (or already)
  // A copy that lost the name serves no calls, so its object is withdrawn before setup hands over.
  if (!c.owner && reg) g_dbus_connection_unregister_object(c.bus, reg);
  return c;
}

void SingleInstanceAddon::setup(App&) {
  if (!built_) return;  // never built with a context
  Claim c = claim(this);
  // Stored even when the claim failed; on_exit goes by owner_, which is set only below.
  bus_ = c.bus;
  if (!c.error.empty()) {
    std::fprintf(stderr, "%s\n", c.error.c_str());
    return;
  }
  owner_ = c.owner;
  // Reached without an error, a missing ownership means another copy holds the name. hand_over
  // does not return, so nothing after setup runs in this copy.
  if (!owner_) hand_over(bus_, names_);
}

void SingleInstanceAddon::on_exit(App&) {
  if (!owner_ || !bus_) return;
  // Cleared first, so a second call does nothing.
  owner_ = false;
  // Releasing the name lets a copy started by plugin:process|restart claim it instead of handing
  // its arguments to this one. The result is ignored, and the wait is capped at one second so that
  // a stuck bus can't hold up the exit for long.
  g_autoptr(GVariant) r = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", names_.bus_name.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 1000,
      nullptr, nullptr);
}

}  // namespace shell
