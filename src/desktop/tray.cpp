/*
 * Puts a tray icon with a two-entry menu on the desktop and carries out its choices.
 * create_tray_icon runs build_tray_icon until it has succeeded once, with TRAY_CREATED as the
 * shared flag. The builder loads the indicator library, asks the session bus for a tray host and
 * writes the icon file before it makes the item, so a failure there leaves no half-made item. A
 * click travels from GTK through on_item to on_tray_menu_event as the entry's id string.
 */
#include "desktop/tray.hpp"

#include <dlfcn.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include "desktop/desktop_state.hpp"
#include "labels.hpp"
#include "shell/fs.hpp"
#include "shell/try.hpp"

namespace corvel {
namespace {

// The few entry points of the indicator library that the icon needs.
struct Indicator {
  using New = void* (*)(const char*, const char*, int);
  using SetStatus = void (*)(void*, int);
  using SetMenu = void (*)(void*, GtkMenu*);
  using SetTitle = void (*)(void*, const char*);
  using SetThemePath = void (*)(void*, const char*);
  using SetTarget = void (*)(void*, GtkWidget*);
  New make = nullptr;
  SetStatus set_status = nullptr;
  SetMenu set_menu = nullptr;
  // This pointer and the two after it may stay null: load_indicator doesn't require them, and
  // build_tray_icon tests each one before its call.
  SetTitle set_title = nullptr;
  SetThemePath set_icon_theme_path = nullptr;
  SetTarget set_secondary_activate_target = nullptr;
};

constexpr int kCategoryApplicationStatus = 0;
constexpr int kStatusActive = 1;

std::expected<Indicator, std::string> load_indicator() {
  // Tried in order until one has the needed functions. Versioned names come first because they pin
  // the binary interface that the hand-written signatures assume.
  static const char* const names[] = {"libayatana-appindicator3.so.1", "libappindicator3.so.1",
                                      "libayatana-appindicator3.so", "libappindicator3.so"};
  for (const char* name : names) {
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. An accepted
    // library stays open, since the returned pointers lead into its code.
    void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!lib) continue;
    Indicator i;
    i.make = reinterpret_cast<Indicator::New>(dlsym(lib, "app_indicator_new"));
    i.set_status = reinterpret_cast<Indicator::SetStatus>(dlsym(lib, "app_indicator_set_status"));
    i.set_menu = reinterpret_cast<Indicator::SetMenu>(dlsym(lib, "app_indicator_set_menu"));
    i.set_title = reinterpret_cast<Indicator::SetTitle>(dlsym(lib, "app_indicator_set_title"));
    i.set_icon_theme_path =
        reinterpret_cast<Indicator::SetThemePath>(dlsym(lib, "app_indicator_set_icon_theme_path"));
    i.set_secondary_activate_target = reinterpret_cast<Indicator::SetTarget>(
        dlsym(lib, "app_indicator_set_secondary_activate_target"));
    if (i.make && i.set_status && i.set_menu) return i;
    dlclose(lib);
  }
  return std::unexpected("Failed to load ayatana-appindicator3 or appindicator3 dynamic library");
}

// Without a watcher the item would never show: a hidden window could not come back.
std::expected<void, std::string> require_watcher() {
  const std::string missing = "no status-notifier tray on the session bus";
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return std::unexpected(missing);
  // The bus daemon answers this itself, so a missing watcher comes back as false, not as an error.
  // The call waits at most 2000 ms, and the reply is checked against (b), which the unpacking
  // relies on.
  g_autoptr(GVariant) r = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!r) return std::unexpected(missing);
  gboolean owned = FALSE;
  g_variant_get(r, "(b)", &owned);
  if (!owned) return std::unexpected(missing);
  return {};
}

// The item names its icon by file: the default icon goes into the private run-time folder.
std::expected<std::string, std::string> write_icon(const shell::Icon& icon,
                                                   std::string_view identifier) {
  SHELL_TRY(dir, shell::private_dir(shell::DirKind::runtime, identifier));
  // The pixbuf borrows the pixels and gets no free function, so the icon must outlive it. Rows are
  // packed at four bytes a pixel: a width of 32 gives a stride of 128.
  g_autoptr(GdkPixbuf) pb =
      gdk_pixbuf_new_from_data(icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                               icon.width * 4, nullptr, nullptr);
  g_autofree gchar* buf = nullptr;
  gsize len = 0;
  g_autoptr(GError) err = nullptr;
  if (!pb || !gdk_pixbuf_save_to_buffer(pb, &buf, &len, "png", &err, nullptr))
    return std::unexpected(std::string(err ? err->message : "could not encode the icon"));
  SHELL_TRY(shell::write_file_atomic(dir / "corvel-tray.png", std::string_view(buf, len), 0600));
  // The folder is returned, not the file, because the item looks up its icon by name in it.
  return dir.string();
}

void on_item(GtkMenuItem*, gpointer id) {
  if (shell::App* a = shell::app()) on_tray_menu_event(*a, static_cast<const char*>(id));
}

GtkWidget* menu_item(GtkWidget* menu, const char* label, const char* id) {
  GtkWidget* item = gtk_menu_item_new_with_label(label);
  // GTK keeps just the id pointer, so the text must live as long as the item; the callers pass
  // string literals.
  g_signal_connect(item, "activate", G_CALLBACK(on_item), const_cast<char*>(id));
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  gtk_widget_show(item);
  return item;
}

}  // namespace

std::expected<void, std::string> build_tray_icon(shell::App& app) {
  // Sinking the floating reference makes it this function's own, so the early returns below
  // release the menu and its items.
  g_autoptr(GtkWidget) menu = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
  GtkWidget* show = menu_item(menu, "Show Corvel", "show");
  GtkWidget* sep = gtk_separator_menu_item_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), sep);
  gtk_widget_show(sep);
  menu_item(menu, "Quit", "quit");

  const shell::Icon& icon = app.context().default_icon;
  if (!icon.rgba || icon.width <= 0 || icon.height <= 0)
    return std::unexpected("default_window_icon() returned None — cannot build tray icon");
  SHELL_TRY(lib, load_indicator());
  SHELL_TRY(require_watcher());
  SHELL_TRY(icon_dir, write_icon(icon, app.context().identifier));

  // The second argument is the icon name and must match the corvel-tray.png that write_icon
  // stores.
  void* ind = lib.make("com.corvel.app", "corvel-tray", kCategoryApplicationStatus);
  if (!ind) return std::unexpected("the indicator library could not make an item");
  if (lib.set_icon_theme_path) lib.set_icon_theme_path(ind, icon_dir.c_str());
  // The item has no tooltip of its own; the title is what hosts show for it.
  if (lib.set_title) lib.set_title(ind, "Corvel");
  // No left-click event reaches us: the middle click opens the window instead.
  if (lib.set_secondary_activate_target) lib.set_secondary_activate_target(ind, show);
  lib.set_menu(ind, GTK_MENU(menu));
  // Activated last, so the item turns visible with its icon folder and menu already in place.
  lib.set_status(ind, kStatusActive);
  // The item and its menu live until the process ends.
  g_steal_pointer(&menu);
  return {};
}

std::expected<void, std::string> create_tray_icon(shell::App& app) {
  if (TRAY_CREATED.load(std::memory_order_relaxed)) return {};
  auto r = build_tray_icon(app);
  if (r) TRAY_CREATED.store(true, std::memory_order_relaxed);
  return r;
}

void on_tray_menu_event(shell::App& app, std::string_view id) {
  if (id == "show") {
    if (shell::Window* w = app.window(kMainLabel)) {
      w->show();
      w->unminimize();
      w->focus();
    }
  } else if (id == "quit") {
    // Cleared before the exit, so that a close request arriving meanwhile isn't turned into hiding
    // the window.
    CLOSE_TO_TRAY.store(false, std::memory_order_relaxed);
    shell::exit(0);
  }
}

}  // namespace corvel
