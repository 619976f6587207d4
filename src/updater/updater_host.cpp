#include "updater/updater_host.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "desktop/main_window.hpp"
#include "labels.hpp"
#include "shell/try.hpp"
#include "updater/launch.hpp"

namespace corvel {
namespace {

std::shared_ptr<updater::App>& updater_slot() {
  static std::shared_ptr<updater::App> app;
  return app;
}

}  // namespace

std::shared_ptr<updater::App> updater_app() {
  auto& slot = updater_slot();
  if (!slot)
    slot = std::make_shared<updater::App>(
        [](std::string_view name, const nlohmann::ordered_json& payload) {
          shell::emit(std::string(name), payload);
        },
        updater::config_from_settings(
            shell::app()->context().addon_settings.value("updater", nlohmann::ordered_json::object())),
        [] {
          // The exec skips the exit hooks: keep the window's size and place as an orderly
          // exit would, so the new version opens where the user left it.
          shell::query_main([] {
            if (shell::App* a = shell::app()) save_main_window_state(*a);
          });
          return updater::restart_appimage();
        });
  return slot;
}

namespace {

// The `updater` window on updater.html; every call tolerates a window that is gone.
class Screen final : public updater::LaunchScreen {
  static gboolean begin_move(GtkWidget* widget, GdkEventButton* e, gpointer) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (e->type != GDK_BUTTON_PRESS || e->button != GDK_BUTTON_PRIMARY || !GTK_IS_WINDOW(top))
      return FALSE;
    gtk_window_begin_move_drag(GTK_WINDOW(top), static_cast<gint>(e->button),
                               static_cast<gint>(e->x_root), static_cast<gint>(e->y_root), e->time);
    return TRUE;
  }

 public:
  std::expected<void, std::string> open() override {
    shell::WindowConfig cfg;
    cfg.label = kUpdaterLabel;
    cfg.url = "updater.html";
    cfg.title = "Corvel";
    cfg.width = cfg.height = 300;
    cfg.resizable = false;
    // The window manager may move and close it, no more.
    cfg.minimizable = cfg.maximizable = false;
    cfg.decorations = false;
    cfg.center = true;
    cfg.visible = true;
    cfg.focus = true;
    // Its page is tiny: it joins the main page's web process rather than starting its own
    // beside the one the main page is waiting for.
    cfg.web_process_of = kMainLabel;
    SHELL_TRY(w, shell::app()->create_window(cfg));
    // No frame to hold: a press anywhere on the page moves the window.
    if (WebKitWebView* view = w->web_view()) {
      g_signal_connect(view, "button-press-event", G_CALLBACK(begin_move), nullptr);
    }
    w->focus();
    return {};
  }
  void show(std::string text, std::optional<double> progress) override {
    std::string script = updater::splash_script(text, progress);
    shell::post_main([script = std::move(script)] {
      shell::Window* w = shell::app()->window(kUpdaterLabel);
      if (!w || !w->web_view()) return;
      webkit_web_view_evaluate_javascript(w->web_view(), script.c_str(), -1, nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    });
  }
  void close() override {
    shell::post_main([] {
      if (shell::Window* w = shell::app()->window(kUpdaterLabel)) w->close();
    });
  }
};

}  // namespace

void register_updater_state(shell::App&) { updater_app(); }

bool install_kind_self_updating() { return updater::install_kind().self_install; }

void run_launch_update(shell::App&, std::function<void(shell::App&)> continuation) {
  updater::run_launch_update(updater_app(), std::make_shared<Screen>(), [continuation] {
    shell::post_main([continuation] { continuation(*shell::app()); });
  });
}

void start_background_updates(shell::App&) {
  updater::start_background(updater_app(), std::chrono::seconds(0));
}

}  // namespace corvel
