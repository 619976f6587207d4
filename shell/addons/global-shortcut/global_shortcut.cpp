// plugin:global-shortcut|...: system-wide keys grabbed on the X server by a thread of its own,
// with its own connection (libX11 loaded at run time). Each key is grabbed with its Caps Lock
// and Num Lock variants; auto-repeat is made detectable so a held key gives one "Pressed".
#include "addons.hpp"
#include "global-shortcut/accelerator.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace shell {
namespace {

// The pointer types come from the Xlib headers through decltype, so calls are type-checked
// although the functions are looked up by name. They may be called only after load() has returned
// true.
struct X11 {
  void* lib = nullptr;
  decltype(&XOpenDisplay) open_display;
  decltype(&XCloseDisplay) close_display;
  decltype(&XDefaultRootWindow) default_root;
  decltype(&XKeysymToKeycode) keysym_to_keycode;
  decltype(&XGrabKey) grab_key;
  decltype(&XUngrabKey) ungrab_key;
  decltype(&XSync) sync;
  decltype(&XSetErrorHandler) set_error_handler;
  decltype(&XGetErrorText) get_error_text;
  decltype(&XPending) pending;
  decltype(&XNextEvent) next_event;
  decltype(&XConnectionNumber) connection_number;
  decltype(&XkbSetDetectableAutoRepeat) detectable_repeat;

  // Tries the versioned library name first and then the plain one. One missing symbol makes the
  // whole load fail.
  bool load() {
    for (const char* name : {"libX11.so.6", "libX11.so"})
      if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    if (!lib) return false;
    bool ok = true;
    auto sym = [&](auto& fn, const char* n) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, n));
      ok &= fn != nullptr;
    };
    sym(open_display, "XOpenDisplay");
    sym(close_display, "XCloseDisplay");
    sym(default_root, "XDefaultRootWindow");
    sym(keysym_to_keycode, "XKeysymToKeycode");
    sym(grab_key, "XGrabKey");
    sym(ungrab_key, "XUngrabKey");
    sym(sync, "XSync");
    sym(set_error_handler, "XSetErrorHandler");
    sym(get_error_text, "XGetErrorText");
    sym(pending, "XPending");
    sym(next_event, "XNextEvent");
    sym(connection_number, "XConnectionNumber");
    sym(detectable_repeat, "XkbSetDetectableAutoRepeat");
    return ok;
  }
};

// XGrabKey matches the exact modifier state, so a grab of Shift alone would miss the key while
// Caps Lock or Num Lock is on. Shift (1) is therefore grabbed as 1, 3, 17 and 19.
constexpr unsigned kLockMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// X errors of our own connection during a grab; others go to the handler that was there.
Display* g_grab_display = nullptr;
// Zero means no error. Only the first code is kept, since one refused shortcut can raise an error
// for each of its lock variants.
int g_last_error = 0;
int (*g_previous_handler)(Display*, XErrorEvent*) = nullptr;
// Handling the error here keeps a refused grab away from Xlib's default handler, which ends the
// process.
int on_x_error(Display* d, XErrorEvent* e) {
  if (d == g_grab_display) {
    if (!g_last_error) g_last_error = e->error_code;
    return 0;
  }
  return g_previous_handler ? g_previous_handler(d, e) : 0;
}

// The label names the receiver of the events, taken from the call that registered the shortcut.
struct Hotkey {
  std::string shortcut;
  int id;
  std::string label;
};

// Holds its own strings and responder, because the key thread works on it after the command has
// returned.
struct Request {
  bool do_register;
  std::vector<std::string> shortcuts;
  std::string label;
  Responder responder;
};

class GlobalShortcutAddon final : public Addon {
 public:
  std::string_view name() const override { return "global-shortcut"; }

  std::span<const Command> commands() const override;

  void register_keys(const Call& c) { queue(c, true); }
  void unregister_keys(const Call& c) { queue(c, false); }

  // The flag is set before the wake-up, so the loop sees it as soon as poll returns. The join then
  // waits until run() has released the grabs and closed the display. If no shortcut call ever
  // started the thread, there is nothing to do.
  void on_exit(App&) override {
    if (!thread_.joinable()) return;
    stop_ = true;
    std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
    thread_.join();
  }

 private:
  // Hands the call to the key thread, which answers it.
  void queue(const Call& c, bool do_register) {
    // Takes a "shortcuts" array or a single "shortcut". Entries that are not strings are dropped,
    // and an empty array still becomes a request, which resolves with null.
    std::vector<std::string> list;
    const Json& a = c.args.json();
    if (auto it = a.find("shortcuts"); it != a.end() && it->is_array()) {
      for (const auto& v : *it)
        if (v.is_string()) list.push_back(v.get<std::string>());
    } else if (auto one = c.args.get<std::string>("shortcut")) {
      list.push_back(*one);
    } else {
      return c.reject(c.args.missing("shortcuts"));
    }
    // Must come before the push and the write below, since start() creates the eventfd and the
    // thread that empties the queue.
    if (!start()) return c.reject(start_error_);
    {
      std::lock_guard lock(mu_);
      queue_.push_back({do_register, std::move(list), c.label, c.responder});
    }
    std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
  }

  // Sets up the library, display and thread on the first call. A failure is remembered in
  // start_error_, so later calls get the same message without another try.
  bool start() {
    if (thread_.joinable()) return true;
    if (!start_error_.empty()) return false;
    if (!x_.load()) return start_error_ = "libX11 could not be loaded", false;
    display_ = x_.open_display(nullptr);
    if (!display_) return start_error_ = "cannot open the X display", false;
    Bool supported = False;
    x_.detectable_repeat(display_, True, &supported);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Started last, because run() reads display_ and wake_ without a lock.
    thread_ = std::thread([this] { run(); });
    return true;
  }

  // Alternates between queued requests and key events. Once the thread runs, the display is used
  // only from here, so the Xlib calls need no lock.
  void run() {
    const int xfd = x_.connection_number(display_);
    while (!stop_) {
      pollfd fds[2] = {{xfd, POLLIN, 0}, {wake_, POLLIN, 0}};
      // Xlib may have moved events from the socket into its own queue, for instance during a sync.
      // Polling the socket would then sleep although events are waiting, so XPending is asked
      // first. The timeout bounds the wait to 500 ms.
      if (x_.pending(display_) == 0) poll(fds, 2, 500);
      // One read resets the eventfd counter, so several wake-ups collapse into one. That loses
      // nothing, because the swap below takes the whole queue.
      if (fds[1].revents & POLLIN) {
        std::uint64_t n;
        (void)!read(wake_, &n, sizeof n);
      }
      std::deque<Request> work;
      {
        // The lock covers only the swap, so queue() never waits for the X round trips made in
        // handle().
        std::lock_guard lock(mu_);
        work.swap(queue_);
      }
      for (auto& req : work) handle(req);
      while (x_.pending(display_) > 0) {
        XEvent ev;
        x_.next_event(display_, &ev);
        if (ev.type == KeyPress || ev.type == KeyRelease) on_key(ev.xkey);
      }
    }
    ::Window root = x_.default_root(display_);
    for (const auto& [key, hk] : hotkeys_) ungrab(key.first, key.second, root);
    x_.close_display(display_);
  }

  void ungrab(unsigned keycode, unsigned mods, ::Window root) {
    for (unsigned extra : kLockMasks) x_.ungrab_key(display_, int(keycode), mods | extra, root);
  }

  // Grabs every variant; on an X error undoes them and answers the error's text.
  std::expected<void, std::string> grab(unsigned keycode, unsigned mods) {
    ::Window root = x_.default_root(display_);
    // The display and the cleared error must be in place before the handler is installed, since
    // on_x_error reads both.
    g_grab_display = display_;
    g_last_error = 0;
    g_previous_handler = x_.set_error_handler(on_x_error);
    for (unsigned extra : kLockMasks)
      x_.grab_key(display_, int(keycode), mods | extra, root, False, GrabModeAsync, GrabModeAsync);
    // XGrabKey only queues a request. The sync waits for the server, so a refusal reaches
    // on_x_error before the result is read. False keeps key events that arrive meanwhile.
    x_.sync(display_, False);
    const int error = g_last_error;
    // Some variants may have been granted before another was refused, so all four are released.
    // The second sync runs while our handler is still installed, so it also takes any error from
    // the release.
    if (error) {
      ungrab(keycode, mods, root);
      x_.sync(display_, False);
    }
    x_.set_error_handler(g_previous_handler);
    g_grab_display = nullptr;
    if (!error) return {};
    char text[256] = {};
    x_.get_error_text(display_, error, text, sizeof text);
    return std::unexpected(std::string(text));
  }

  // Translates all the texts before touching a grab, so one bad shortcut rejects the request and
  // changes nothing.
  void handle(Request& req) {
    std::vector<std::pair<std::pair<unsigned, unsigned>, std::string>> keys;
    for (const auto& s : req.shortcuts) {
      auto acc = parse_accelerator(s);
      if (!acc) return req.responder.reject(acc.error());
      // XKeysymToKeycode gives 0 when no key of the current layout carries the keysym.
      unsigned code = x_.keysym_to_keycode(display_, acc->keysym);
      if (!code) return req.responder.reject("the key of " + s + " is not on this keyboard");
      keys.push_back({{code, acc->modifiers}, s});
    }
    ::Window root = x_.default_root(display_);
    if (!req.do_register) {
      for (const auto& [key, text] : keys)
        if (hotkeys_.erase(key)) ungrab(key.first, key.second, root);
      x_.sync(display_, False);
      return req.responder.resolve(nullptr);
    }
    // Keys grabbed by this request, kept to undo them if a later one fails: a request registers
    // all of its shortcuts or none. "Ctrl+K" and "Control+K" in one request are the same key, so
    // the second finds the first registered and both are given up.
    std::vector<std::pair<unsigned, unsigned>> done;
    for (const auto& [key, text] : keys) {
      if (hotkeys_.contains(key)) {
        for (auto& k : done) hotkeys_.erase(k), ungrab(k.first, k.second, root);
        return req.responder.reject("the shortcut " + text + " is registered already");
      }
      if (auto g = grab(key.first, key.second); !g) {
        for (auto& k : done) hotkeys_.erase(k), ungrab(k.first, k.second, root);
        return req.responder.reject(g.error());
      }
      hotkeys_[key] = {text, next_id_++, req.label};
      done.push_back(key);
    }
    req.responder.resolve(nullptr);
  }

  // Masking drops the lock bits: Control with Num Lock arrives as 4 + 16 = 20 and is looked up as
  // 4, the form in which handle() stored it.
  void on_key(const XKeyEvent& e) {
    const unsigned mods = e.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    if (e.type == KeyPress) {
      auto it = hotkeys_.find({e.keycode, mods});
      if (it == hotkeys_.end() || held_.contains(e.keycode)) return;  // repeats are dropped
      held_[e.keycode] = it->second;
      send(it->second, "Pressed");
    } else if (auto h = held_.find(e.keycode); h != held_.end()) {
      send(h->second, "Released");
      held_.erase(h);
    }
  }

  static void send(const Hotkey& hk, const char* state) {
    OrderedJson p;
    p["shortcut"] = hk.shortcut;
    p["id"] = hk.id;
    p["state"] = state;
    emit_to(hk.label, "global-shortcut://triggered", std::move(p));
  }

  X11 x_{};
  Display* display_ = nullptr;
  int wake_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::string start_error_;
  // Guards queue_, which commands fill and the key thread empties.
  std::mutex mu_;
  std::deque<Request> queue_;
  // Touched only on the key thread.
  std::map<std::pair<unsigned, unsigned>, Hotkey> hotkeys_;
  std::map<unsigned, Hotkey> held_;
  int next_id_ = 1;
};

constexpr Command kCommands[] = {
    {"register", member<&GlobalShortcutAddon::register_keys>},
    {"unregister", member<&GlobalShortcutAddon::unregister_keys>},
};

std::span<const Command> GlobalShortcutAddon::commands() const {
  return kCommands;
}

}  // namespace

std::unique_ptr<Addon> make_global_shortcut_addon() {
  return std::make_unique<GlobalShortcutAddon>();
}

}  // namespace shell
