// Command rows of the voice overlay and the chat overlay. Each runs as a task and does its
// window work in one main-thread step, so two concurrent first calls build one window.
#include "command_table.hpp"
#include "overlay/chat_overlay.hpp"
#include "overlay/overlay.hpp"
#include "shell/shell.hpp"
#include "shell/try.hpp"

namespace corvel {
namespace {

// Turns a result without a value into a command result: an error is passed on, success becomes
// JSON null.
Result done(std::expected<void, std::string> r) {
  SHELL_TRY(std::move(r));
  return OrderedJson(nullptr);
}

Result show_overlay(const CallContext& c) {
  // The argument is read before the main-thread step, so a bad one returns without touching any
  // window.
  SHELL_TRY(position, c.args.optional<std::string>("position"));
  // Capturing by reference works because query_main hands back the lambda's result, so position is
  // still alive while the lambda runs. Building and placing share this one step, so no other
  // main-thread work can come between them.
  return done(shell::query_main([&]() -> std::expected<void, std::string> {
    shell::App& app = *shell::app();
    SHELL_TRY(ensure_overlay(app));
    return overlay_place(app, position, true);
  }));
}

Result position_overlay(const CallContext& c) {
  SHELL_TRY(position, c.args.optional<std::string>("position"));
  // With show false the window is moved but its visibility is left alone, and a window that does
  // not exist is not built.
  return done(shell::query_main([&] { return overlay_place(*shell::app(), position, false); }));
}

Result hide_overlay(const CallContext&) {
  shell::query_main([] {
    if (shell::Window* w = shell::app()->window(kOverlayLabel)) w->hide();
  });
  return OrderedJson(nullptr);
}

// The answer is the visibility after the call: true when the overlay was just shown, false when it
// was hidden or does not exist. Unlike the chat toggle, this one never builds the window.
Result toggle_overlay(const CallContext&) {
  return shell::query_main([]() -> Result {
    shell::Window* w = shell::app()->window(kOverlayLabel);
    if (!w) return OrderedJson(false);
    if (w->is_visible()) {
      w->hide();
      return OrderedJson(false);
    }
    SHELL_TRY(show_overlay_without_stealing_focus(*w));
    return OrderedJson(true);
  });
}

Result set_overlay_clickthrough(const CallContext& c) {
  SHELL_TRY(ignore, c.args.required<bool>("ignore"));
  shell::query_main([ignore] {
    if (shell::Window* w = shell::app()->window(kOverlayLabel)) w->set_ignore_cursor_events(ignore);
  });
  return OrderedJson(nullptr);
}

Result chat_overlay_close(const CallContext&) {
  shell::query_main([] {
    // Closing emits no event from here, whereas chat_overlay_hide announces the change through
    // chat_overlay::hide.
    if (shell::Window* w = shell::app()->window(kChatOverlayLabel)) w->close();
  });
  return OrderedJson(nullptr);
}

Result chat_overlay_hide(const CallContext&) {
  shell::query_main([] {
    shell::App& app = *shell::app();
    // The lookup guards the call, because hide takes a reference and needs an existing window.
    if (shell::Window* w = app.window(kChatOverlayLabel)) chat_overlay::hide(app, *w);
  });
  return OrderedJson(nullptr);
}

Result chat_overlay_toggle(const CallContext&) {
  shell::query_main([] { chat_overlay::toggle(*shell::app()); });
  return OrderedJson(nullptr);
}

}  // namespace

std::vector<CommandRow> overlay_commands() {
  return {
      {"show_overlay", true, show_overlay},
      {"position_overlay", true, position_overlay},
      {"hide_overlay", true, hide_overlay},
      {"toggle_overlay", true, toggle_overlay},
      {"set_overlay_clickthrough", true, set_overlay_clickthrough},
      {"chat_overlay_close", true, chat_overlay_close},
      {"chat_overlay_hide", true, chat_overlay_hide},
      {"chat_overlay_toggle", true, chat_overlay_toggle},
  };
}

}  // namespace corvel
