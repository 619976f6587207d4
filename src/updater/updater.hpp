#pragma once
// The updater's shared state, the status the pages follow, the background loop and the
// two update commands. Display-free: the host supplies the event emitter and the restart.
#include <chrono>
#include <cstdio>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "updater/self_update.hpp"
#include "updater/status.hpp"

namespace corvel::updater {

// Sends an event to every web view; called from task threads, so it must be thread-safe.
using Emitter = std::function<void(std::string_view event, const nlohmann::ordered_json& payload)>;

// Ends the process and starts the installed program. Returns an error text when it cannot;
// success only when the host has handed the restart over to happen right after.
using RestartFn = std::function<std::expected<void, std::string>()>;

// A downloaded, verified update that waits to be installed.
struct PendingUpdate {
  Update update;
  std::string bytes;
};

// Three slots, a lock each; no operation holds two locks, none is held across a wait or
// while an event is sent.
struct UpdaterState {
  std::mutex pending_lock;
  std::optional<PendingUpdate> pending;
  std::mutex status_lock;
  UpdateStatus current_status;
  std::mutex busy_lock;
  bool busy = false;
};

// The program's own from the updater add-on's settings ({"endpoints": [url], "pubkey": key}):
// the first endpoint and the key, with the running version and the package size limit of the
// build. A missing setting stays empty, which the updater refuses when it is built.
SelfUpdateConfig config_from_settings(const nlohmann::ordered_json& settings);

// Replaces the file named by $APPIMAGE (mode kept) and execs it.
std::expected<void, std::string> install_appimage(std::string_view package);
std::expected<void, std::string> restart_appimage();

// The updater's application handle: registered once at setup, lives until the process ends.
struct App {
  explicit App(Emitter emit_fn, SelfUpdateConfig cfg = {}, RestartFn restart_fn = restart_appimage)
      : config(std::move(cfg)), emit(std::move(emit_fn)), restart(std::move(restart_fn)) {}

  SelfUpdateConfig config;
  Emitter emit;
  RestartFn restart;
  std::chrono::seconds pass_interval{14'400};
  UpdaterState state;
};

// Applies `change`, refreshes the two install-kind flags, then sends the whole status as
// `update-status` once the lock is released. Never fails towards the caller.
void set_status(App& app, const std::function<void(UpdateStatus&)>& change);

// Command `get_update_status` (synchronous): a copy with the flags from install_kind().
nlohmann::ordered_json get_update_status(App& app);

// One guarded check-and-download pass; of two that start together one runs, the other
// returns at once. Failures go to standard error and into the status.
asio::awaitable<void> check_and_download(std::shared_ptr<App> app);

// The pass without the guard: success or the failure text.
asio::awaitable<std::expected<void, std::string>> check_and_download_inner(
    std::shared_ptr<App> app);

// Detached task on the shell's runtime: waits `first_delay`, then runs a pass every
// pass_interval (counted from the end of one pass) until the process ends.
void start_background(std::shared_ptr<App> app, std::chrono::seconds first_delay);

// Command `check_for_update_now` (task): runs the pass; always null.
asio::awaitable<std::expected<nlohmann::ordered_json, std::string>> check_for_update_now(
    std::shared_ptr<App> app);

// Command `install_update_now` (task): installs the pending update and restarts, never
// answering on success. Rejects with "No update has been downloaded yet." or the install's
// error text (the update then waits again, state "ready" with the error).
asio::awaitable<std::expected<nlohmann::ordered_json, std::string>> install_update_now(
    std::shared_ptr<App> app);

// One line on standard output or standard error, written whole.
void print_line(std::FILE* stream, std::string_view line);

}  // namespace corvel::updater
