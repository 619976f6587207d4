// The application: its builder, the loop, the exit path, and posting work to the main thread.
#include <unistd.h>

#include <cstdio>
#include <future>
#include <thread>

#include "app_impl.hpp"
#include "batch_pack.hpp"
#include "shell/fs.hpp"
#include "shell/trace.hpp"

namespace shell {

// Null until build() has passed its checks; nothing here clears or deletes it afterwards.
// Functions that may run before then test it, while the automation callbacks rely on it being set.
AppImpl* g_app = nullptr;

namespace {

// The thread that called build(). Before that it holds the id of no thread, so on_main_thread()
// answers false everywhere.
std::thread::id g_main_thread;

gboolean run_posted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  // Makes the source one-shot. GLib then calls delete_posted, which owns the free; deleting the
  // function here as well would free it twice.
  return G_SOURCE_REMOVE;
}
void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// The page global is pasted into script source, so it must be a plain script name.
bool is_script_name(std::string_view s) {
  // The ASCII tests ignore the locale. `_app$1` passes; `1app` and `a.b` fail.
  auto word = [](char c) { return g_ascii_isalnum(c) || c == '_' || c == '$'; };
  if (s.empty() || g_ascii_isdigit(s.front())) return false;
  for (char c : s)
    if (!word(c)) return false;
  return true;
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer) {
  // A session may ask for its view before run() has got to the configured windows. Whichever comes
  // second finds them made. When the named window is missing the first one stands in, and with no
  // windows the answer is null.
  g_app->create_config_windows();
  Window* w = g_app->window(g_app->ctx_.automation_window);
  if (!w && !g_app->windows_.empty()) w = g_app->windows_.front().get();
  return w ? w->web_view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, g_app->ctx_.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), nullptr);
}

}  // namespace

AppImpl::AppImpl()
    : events_([](const std::string& label, const std::string& name, const std::string& payload) {
        // Looks the window up at each delivery instead of holding a pointer, so an event for a
        // label that is gone is dropped.
        if (const WindowImpl* w = g_app ? g_app->find(label) : nullptr) w->deliver(name, payload);
      }) {}

WindowImpl* AppImpl::find(std::string_view label) const {
  for (auto& w : windows_)
    if (w->label_ == label) return w.get();
  return nullptr;
}

WindowImpl* AppImpl::by_view(WebKitWebView* v) const {
  for (auto& w : windows_)
    if (w->view_ == v) return w.get();
  return nullptr;
}

std::vector<Window*> AppImpl::windows() {
  std::vector<Window*> out;
  for (auto& w : windows_) out.push_back(w.get());
  return out;
}

Addon* AppImpl::addon(std::string_view name) {
  for (auto& a : addons_)
    if (a->name() == name) return a.get();
  return nullptr;
}

void AppImpl::remove_window(WindowImpl* w) {
  // Must come before the erase, which gives up the owning pointer: `w` and its label may not be
  // used after that.
  events_.forget(w->label_);
  std::erase_if(windows_, [&](const auto& p) { return p.get() == w; });
}

void AppImpl::create_config_windows() {
  if (config_windows_created_) return;
  // Set before the loop, so a call that arrives while a window is being created does not start a
  // second round.
  config_windows_created_ = true;
  for (const auto& cfg : ctx_.windows) {
    auto r = create_window(cfg);
    if (!r)
      std::fprintf(stderr, "[Shell] Failed to create window %s: %s\n", cfg.label.c_str(),
                   r.error().c_str());
  }
}

void AppImpl::make_web_context() {
  const auto data = xdg_base(DirKind::data) / ctx_.identifier;
  const auto cache = xdg_base(DirKind::cache) / ctx_.identifier;
  (void)private_dir(DirKind::data, ctx_.identifier);
  (void)private_dir(DirKind::cache, ctx_.identifier);
  g_autoptr(WebKitWebsiteDataManager) mgr = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(mgr);
  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(mgr);
  // Without a storage file the cookies would last only as long as the process.
  webkit_cookie_manager_set_persistent_storage(cookies, (data / "cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(web_context_);
  for (const char* scheme : {"app", "ipc"}) {
    webkit_security_manager_register_uri_scheme_as_secure(sec, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, scheme);
  }
  webkit_web_context_register_uri_scheme(web_context_, "app", on_app_scheme, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(web_context_, "ipc", on_ipc_scheme, nullptr, nullptr);
  if (automation_) {
    // The signal connected below is only of use once automation is allowed on this context.
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started),
                     nullptr);
  }
}

void AppImpl::run() {
  // Add-ons are set up before any configured window exists; the program's own setup hook runs
  // after them and can already look the windows up.
  for (auto& a : addons_) {
    a->setup(*this);
    trace("addon-setup", a->name());
  }
  create_config_windows();
  if (setup_) {
    if (auto r = setup_(*this); !r) {
      std::fprintf(stderr, "[Shell] Setup failed: %s\n", r.error().c_str());
      shell::exit(1);
    }
    trace("setup-done");
  }
  // Posted rather than called, so the mark is written by the loop's own dispatch and not before
  // gtk_main() starts.
  if (trace_enabled()) post_main([] { trace("loop-running"); });
  gtk_main();
  shell::exit(0);
}

// ---- Builder ---------------------------------------------------------------------------

Builder& Builder::plugin(std::unique_ptr<Addon> a) {
  addons_.push_back(std::move(a));
  return *this;
}
Builder& Builder::on_window_event(WindowEventListener l) {
  window_listener_ = std::move(l);
  return *this;
}
Builder& Builder::setup(SetupHook h) {
  setup_ = std::move(h);
  return *this;
}
Builder& Builder::invoke_handler(InvokeHandler h) {
  invoke_ = std::move(h);
  return *this;
}
Builder& Builder::automation(bool enabled) {
  automation_ = enabled;
  return *this;
}

// The refusals up to the display check leave g_app null. on_build() sees the context before it is
// moved into the application. On success the add-ons and hooks have moved out of the builder, and
// the returned pointer is g_app itself, not the caller's to delete.
std::expected<App*, std::string> Builder::build(Context ctx) {
  if (g_app) return std::unexpected("the application is built already");
  if (ctx.identifier.empty()) return std::unexpected("the context names no identifier");
  if (!is_script_name(ctx.page_global))
    return std::unexpected("the page global `" + ctx.page_global + "` is not a script name");
  g_main_thread = std::this_thread::get_id();
  trace("build");
  for (auto& addon : addons_) addon->on_build(ctx);
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
  trace("gtk-init");
  auto* a = new AppImpl();
  a->ctx_ = std::move(ctx);
  // The event bus is the shell's own add-on, ahead of the program's.
  a->addons_.push_back(make_event_addon(a->events_));
  for (auto& addon : addons_) a->addons_.push_back(std::move(addon));
  a->window_listener_ = std::move(window_listener_);
  a->setup_ = std::move(setup_);
  a->invoke_ = std::move(invoke_);
  a->automation_ = automation_;
  // Set before the web context is made, because the automation callbacks connected there read
  // g_app unchecked.
  g_app = a;
  if (a->ctx_.default_icon.rgba) {
    const Icon& ic = a->ctx_.default_icon;
    // The pixbuf borrows the pixels without copying, so they must stay valid as long as the icon
    // is used. Rows are packed at four bytes a pixel: a 32-pixel-wide icon has a stride of 128.
    g_autoptr(GdkPixbuf) pb = gdk_pixbuf_new_from_data(
        ic.rgba, GDK_COLORSPACE_RGB, TRUE, 8, ic.width, ic.height, ic.width * 4, nullptr, nullptr);
    gtk_window_set_default_icon(pb);
  }
  a->make_web_context();
  trace("web-context");
  return a;
}

// ---- free functions ---------------------------------------------------------------------

std::string_view shell_version() { return "1.0.0"; }

App* app() { return g_app; }

bool on_main_thread() { return std::this_thread::get_id() == g_main_thread; }

void post_main(std::function<void()> fn) {
  // Queues even when called on the main thread, so `fn` never runs inside post_main(). Default
  // priority puts it level with ordinary events instead of behind them as an idle task.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)),
                  delete_posted);
}

void query_main_impl(std::function<void()> fn) {
  // Posting from the main thread and then waiting would block the very loop that has to run `fn`.
  if (on_main_thread()) return fn();
  std::promise<void> done;
  auto fut = done.get_future();
  // Capturing by reference is sound because this frame waits until set_value(), the closure's last
  // use of it.
  post_main([&] {
    fn();
    done.set_value();
  });
  fut.wait();
}

void emit(std::string name, OrderedJson payload) {
  post_main([name = std::move(name), payload = std::move(payload)] {
    if (g_app) g_app->events_.emit(name, payload);
  });
}

void emit_json_now(const std::string& name, const std::string& payload_json) {
  if (g_app) g_app->events_.emit_text(name, payload_json);
}

namespace {

// One batch on its way to the views: `done` runs when every view has run its call.
struct BatchCall {
  // Views yet to finish. The callbacks run on the main thread, so a plain int is enough.
  int left = 0;
  std::function<void()> done;
};

void on_batch_ran(GObject* view, GAsyncResult* res, gpointer data) {
  // A page that is gone or failed the call still gives the batch's room back.
  if (JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                          res, nullptr))
    g_object_unref(v);
  auto* call = static_cast<BatchCall*>(data);
  // All views share one BatchCall. With three views the count goes 2, 1, 0, and the last one frees
  // it.
  if (--call->left > 0) return;
  // Moved out first, so the record is already freed when `done` runs and possibly sends the next
  // batch.
  auto done = std::move(call->done);
  delete call;
  if (done) done();
}

}  // namespace

// One page call per view for the whole batch, each payload still its own event, in order.
void emit_json_batch_now(const std::string& name, std::vector<std::string>& payloads_json,
                         std::function<void()> done) {
  // Only windows that still exist, have a view and show a local page take part, so a listener's
  // label alone does not get a remote page the payloads.
  std::vector<WindowImpl*> targets;
  if (g_app)
    for (const auto& label : g_app->events_.labels_for(name))
      if (auto* w = static_cast<WindowImpl*>(g_app->window(label)); w && w->view_ && w->page_is_local())
        targets.push_back(w);
  if (targets.empty() || payloads_json.empty()) {
    payloads_json.clear();
    // With nothing to send, `done` runs before this function returns, not later from the loop.
    if (done) done();
    return;
  }
  // The payloads as one JSON array, written straight into the string the call takes.
  std::size_t size = 1 + payloads_json.size();
  // Two brackets and n-1 commas make n+1 extra bytes. Payloads `1` and `{}` give 3 + 1 + 2 = 6,
  // the length of `[1,{}]`.
  for (const auto& b : payloads_json) size += b.size();
  // Allocated with g_malloc because the variant below takes the buffer over and releases it with
  // g_free. The extra byte is for the terminator.
  auto* text = static_cast<char*>(g_malloc(size + 1));
  char* at = text;
  *at++ = '[';
  for (std::size_t i = 0; i < payloads_json.size(); ++i) {
    if (i) *at++ = ',';
    at = std::copy(payloads_json[i].begin(), payloads_json[i].end(), at);
  }
  *at++ = ']';
  *at = '\0';
  // The text now holds a full copy, so the originals are released before packing needs more
  // memory.
  payloads_json.clear();
  payloads_json.shrink_to_fit();
  const char* dispatch = "__dispatchAll";
  if (auto packed = pack_batch(std::string_view(text, size))) {
    g_free(text);
    // A variant string must be UTF-8 without NUL bytes, which packed bytes need not be, hence
    // base64. Without a packed result the plain array is sent to `__dispatchAll`.
    text = g_base64_encode(reinterpret_cast<const guchar*>(packed->data()), packed->size());
    dispatch = "__dispatchPacked";
  }
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&b, "{sv}", "n", g_variant_new_string(name.c_str()));
  g_variant_builder_add(&b, "{sv}", "p", g_variant_new_take_string(text));
  // Sinking the floating reference keeps the arguments alive across all the calls; otherwise the
  // first call would consume them. The unref after the loop drops our share.
  GVariant* args = g_variant_ref_sink(g_variant_builder_end(&b));
  // The global's name was checked by build(), so it cannot break the script. A page without the
  // object does nothing, and its call still completes.
  const std::string body = "const h = window." + g_app->ctx_.page_global + "; if (h) h." + dispatch + "(n, p);";
  // Counts every target before the first call starts, so the batch cannot finish early.
  auto* call = new BatchCall{static_cast<int>(targets.size()), std::move(done)};
  for (auto* w : targets)
    webkit_web_view_call_async_javascript_function(w->view_, body.c_str(), -1, args, nullptr,
                                                   nullptr, nullptr, on_batch_ran, call);
  g_variant_unref(args);
}

void emit_to(std::string label, std::string name, OrderedJson payload) {
  post_main([label = std::move(label), name = std::move(name), payload = std::move(payload)] {
    if (g_app) g_app->events_.emit_to(label, name, payload);
  });
}

void exit(int status) {
  // Exit hooks belong on the main thread, so other threads hand the status over and park. The loop
  // is needed because pause() returns after a handled signal. Without an application there are no
  // hooks, and any thread ends the process directly.
  if (!on_main_thread() && g_app) {
    post_main([status] { shell::exit(status); });
    for (;;) pause();
  }
  static bool once = false;
  if (!once && g_app) {
    // Set before the hooks run: a hook that itself calls exit() skips them and ends the process at
    // once with its own status.
    once = true;
    g_app->exiting_ = true;
    for (auto& a : g_app->addons_) a->on_exit(*g_app);
  }
  // _Exit() runs no atexit handlers or static destructors and need not flush stdio, so buffered
  // output is written out here.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace shell
