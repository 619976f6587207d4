#pragma once
// The GTK side of the shell, shared by its translation units: the application, its windows,
// and the hooks each concern registers.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "events.hpp"
#include "shell/shell.hpp"

namespace shell {

class WindowImpl final : public Window {
 public:
  std::string label_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string key_;  // the view's bridge key
  int last_width_ = -1, last_height_ = -1;

  const std::string& label() const override { return label_; }
  GtkWindow* gtk_window() const override { return window_; }
  WebKitWebView* web_view() const override { return view_; }
  bool page_is_local() const;
  // Calls the page's event hook with the name and the payload's JSON text.
  void deliver(const std::string& name, const std::string& payload) const;
};

class AppImpl final : public App {
 public:
  AppImpl();

  Context ctx_;
  std::vector<std::unique_ptr<Addon>> addons_;
  WindowEventListener window_listener_;
  SetupHook setup_;
  InvokeHandler invoke_;
  bool automation_ = false;
  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::unique_ptr<WindowImpl>> windows_;
  EventBus events_;
  bool config_windows_created_ = false;
  bool exiting_ = false;

  [[noreturn]] void run() override;
  Window* window(std::string_view label) override { return find(label); }
  std::expected<Window*, std::string> create_window(const WindowConfig& cfg) override;
  std::vector<Window*> windows() override;
  Addon* addon(std::string_view name) override;
  const Context& context() const override { return ctx_; }
  WebKitWebContext* web_context() override { return web_context_; }

  WindowImpl* find(std::string_view label) const;
  WindowImpl* by_view(WebKitWebView* v) const;
  void create_config_windows();
  void make_web_context();
  void remove_window(WindowImpl* w);
};

extern AppImpl* g_app;

// A page of the program's own: the app origin, or the development server when one is set.
bool is_app_uri(std::string_view uri);

// The scheme handlers, registered on the web context.
void on_app_scheme(WebKitURISchemeRequest* req, gpointer);
void on_ipc_scheme(WebKitURISchemeRequest* req, gpointer);

// The document-start script that gives a top-frame page its bridge object.
std::string bridge_script(std::string_view global, const std::string& label,
                          const std::string& key);

}  // namespace shell
