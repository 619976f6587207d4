// Process entry and start-up: environment, add-ons, context, application, setup.
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "addons.hpp"
#include "app_context.hpp"
#include "autostart/autostart.hpp"
#include "command_table.hpp"
#include "deep-link/deep_link.hpp"
#include "desktop/desktop_settings.hpp"
#include "desktop/desktop_state.hpp"
#include "desktop/main_window.hpp"
#include "desktop/media_permissions.hpp"
#include "desktop/tray.hpp"
#include "integrations/integrations_host.hpp"
#include "labels.hpp"
#include "permissions.hpp"
#include "shell/runtime.hpp"
#include "shell/shell.hpp"
#include "shell/trace.hpp"
#include "single-instance/single_instance.hpp"
#include "startup.hpp"
#include "updater/updater_host.hpp"
#include "window-state/window_state.hpp"
#ifdef CORVEL_TEST_HOOKS
#include "test_tls.hpp"
#endif

shell::AssetSet corvel_assets();

namespace corvel {
namespace {

// An add-on whose commands come later; it keeps its place in the registration order.
class PendingAddon final : public shell::Addon {
 public:
  explicit PendingAddon(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }

 private:
  std::string name_;
};

std::unique_ptr<shell::Addon> pending(const char* name) { return std::make_unique<PendingAddon>(name); }

const Dispatcher& dispatcher() {
  // Built once, on the first call. Work the dispatcher hands to this function is queued on the
  // shell's runtime; asio::post never runs it inside the call.
  static const Dispatcher d(command_table(), [](std::function<void()> task) {
    asio::post(shell::runtime(), std::move(task));
  });
  return d;
}

bool dispatch_command(shell::App&, shell::Invocation& call) {
  // Copied so that the reply callback holds its own responder and does not depend on call still
  // existing when the result arrives.
  shell::Responder responder = call.responder;
  return dispatcher().dispatch(call.command, std::move(call.args), call.label,
                               [responder](Result r) {
                                 if (r)
                                   responder.resolve(std::move(*r));
                                 else
                                   responder.reject(std::move(r.error()));
                               });
}

std::expected<void, std::string> setup_host(shell::App& app) {
  shell::trace("setup");
  // Comes before CLOSE_TO_TRAY and START_MINIMIZED are read below, so that loaded settings can
  // count in this run.
  load_desktop_settings();
  shell::trace("setup-settings");
  if (CLOSE_TO_TRAY.load(std::memory_order_relaxed)) {
    if (auto r = create_tray_icon(app); r)
      std::printf("[Desktop] Tray icon created (close_to_tray is enabled)\n");
    else
      std::fprintf(stderr, "[Desktop] Failed to create tray icon: %s\n", r.error().c_str());
  }
  shell::trace("setup-tray");
  register_updater_state(app);
  shell::trace("setup-updater-state");
  integrations_init(app);
  shell::trace("setup-integrations");
#ifdef CORVEL_TEST_HOOKS
  trust_test_update_certificate(app);
#endif
  shell::Window* main = app.window(kMainLabel);
  // Still reported as success: start-up goes on, but the window is not shown here and no update
  // check is started from here.
  if (!main || !main->web_view()) {
    std::fprintf(stderr, "[Setup] Failed to get main window for styling.\n");
    return {};
  }
  main->show();
  shell::trace("setup-main-shown");
  if (auto r = enable_linux_media(*main); !r)
    std::fprintf(stderr, "[Linux] Could not reach the WebKit webview to enable media: %s\n",
                 r.error().c_str());
  shell::trace("setup-media");
  // Only a start that is not minimised, of a self-updating install, runs the launch update, which
  // is handed reveal_main_window. Otherwise reveal_main_window is called directly and updates are
  // left to the background.
  if (!START_MINIMIZED.load(std::memory_order_relaxed) && install_kind_self_updating()) {
    run_launch_update(app, reveal_main_window);
    shell::trace("setup-launch-update");
  } else {
    reveal_main_window(app);
    start_background_updates(app);
  }
  // Standard output is usually fully buffered when it is not a terminal, so the tray message could
  // otherwise sit unseen for the whole run.
  std::fflush(stdout);
  return {};
}

[[noreturn]] void run_startup(bool automation) {
  shell::trace("startup");
  prepare_environment();

  shell::Builder builder;
  shell::add_core_addons(builder);
  builder.plugin(std::make_unique<shell::SingleInstanceAddon>(on_second_instance))
      .plugin(std::make_unique<shell::DeepLinkAddon>())
      .plugin(shell::make_fs_addon())
      .plugin(shell::make_os_addon())
      .plugin(shell::make_http_addon())
      .plugin(shell::make_notification_addon())
      .plugin(shell::make_dialog_addon())
      .plugin(shell::make_shell_addon())
      .plugin(shell::make_process_addon())
      .plugin(shell::make_global_shortcut_addon())
      .plugin(std::make_unique<shell::AutostartAddon>())
      .plugin(pending("updater"))
      .plugin(std::make_unique<shell::WindowStateAddon>(is_main_window_label,
                                                        report_window_state_error));
  builder.on_window_event(on_main_window_event).setup(setup_host).invoke_handler(dispatch_command);
  builder.automation(automation);

  shell::trace("addons-registered");
  // The assets and permission tables are gathered inside the function passed in, so nothing is
  // built until create_context calls it.
  AppContext ctx =
      create_context([] { return build_app_context(corvel_assets(), permission_tables()); });
  shell::trace("context-built");

  auto app = builder.build(shell_context(ctx));
  // fatal must not return here: the next line dereferences app.
  if (!app) fatal("error while building the application: " + app.error());
  (*app)->run();
  std::unreachable();  // the attribute on a virtual call is not seen through
}

}  // namespace
}  // namespace corvel

int main(int argc, char** argv) {
  shell::trace("main");
  // Stays false unless test hooks are compiled in; then --automation counts at any position after
  // the program name.
  bool automation = false;
#ifdef CORVEL_TEST_HOOKS
  for (int i = 1; i < argc; ++i) automation |= std::string_view(argv[i]) == "--automation";
#else
  (void)argc, (void)argv;
#endif
  std::unique_ptr<asio::io_context> runtime;
  // Creating an io_context can throw, for instance when the system refuses a descriptor; the
  // failure becomes a fatal message instead of an uncaught exception.
  try {
    runtime = std::make_unique<asio::io_context>();
  } catch (...) {
    corvel::fatal("Failed building the Runtime");
  }
  // Posting only queues the start-up; it runs on this thread inside runtime->run(). run_startup
  // does not return, so neither does run(), and the io_context stays alive for as long as the
  // application runs.
  asio::post(*runtime, [automation] { corvel::run_startup(automation); });
  runtime->run();
  return 0;
}
