/*
 * Checks for an update, downloads it and swaps it in for the AppImage on disk, while keeping a
 * status that is sent out as it changes. The background loop and the manual check share one
 * guarded pass, which leaves a finished download in the pending slot. Installing takes the package
 * from that slot and puts it back on failure. Checks, downloads and installs run as blocking tasks
 * that the coroutines await, so the state they share sits behind mutexes.
 */
#include "updater/updater.hpp"

#include <sys/stat.h>

#include <cstdlib>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

#include "shell/runtime.hpp"
#include "shell/try.hpp"
#include "updater/tasks.hpp"
#include "version.hpp"

namespace corvel::updater {
namespace {

constexpr std::chrono::seconds kRequestTimeout{30};
using CheckResult = std::expected<std::optional<Update>, std::string>;
using DownloadResult = std::expected<std::string, std::string>;
using InstallResult = std::expected<void, std::string>;
// Smallest growth in progress worth an event: 0.02 keeps a download to about fifty updates instead
// of one for each chunk.
constexpr double kProgressStep = 0.02;
constexpr std::string_view kNothingPending = "No update has been downloaded yet.";
constexpr std::string_view kNotAppImage =
    "This copy of Corvel isn't an AppImage, so it can't install updates itself.";

// $APPIMAGE when it names a regular file.
std::optional<std::string> appimage_path() {
  // An unset or empty variable, a missing file and a directory all give nullopt. stat follows
  // symbolic links, so a link to a regular file is accepted.
  const char* path = std::getenv("APPIMAGE");
  struct stat st {};
  if (!path || !*path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return std::string(path);
}

}  // namespace

void print_line(std::FILE* stream, std::string_view line) {
  // The newline joins the text before a single fwrite: stdio locks the stream for each call, so
  // lines from several threads don't mix.
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

SelfUpdateConfig config_from_settings(const nlohmann::ordered_json& settings) {
  SelfUpdateConfig config{{}, {}, version_text(), CORVEL_UPDATE_MAX_PACKAGE_BYTES};
  if (!settings.is_object()) return config;
  // Only the first entry is looked at: ["a", "b"] gives "a", while [1, "b"] leaves the endpoint
  // empty. Values of the wrong type are skipped like missing ones.
  if (auto e = settings.find("endpoints");
      e != settings.end() && e->is_array() && !e->empty() && e->front().is_string())
    config.endpoint = e->front().get<std::string>();
  if (auto k = settings.find("pubkey"); k != settings.end() && k->is_string())
    config.pubkey = k->get<std::string>();
  return config;
}

std::expected<void, std::string> install_appimage(std::string_view package) {
  const auto path = appimage_path();
  if (!path) return std::unexpected(std::string(kNotAppImage));
  if (auto ok = replace_file(*path, package); !ok) {
    return std::unexpected("Couldn't replace " + *path + ": " + ok.error());
  }
  return {};
}

std::expected<void, std::string> restart_appimage() {
  // The path is looked up afresh, so after an install it leads to the file that was just put in
  // place.
  const auto path = appimage_path();
  if (!path) return std::unexpected(std::string(kNotAppImage));
  return exec_restart(*path);
}

void set_status(App& app, const std::function<void(UpdateStatus&)>& change) {
  const InstallKind kind = install_kind();
  UpdateStatus copy;
  {
    // `change` runs under status_lock, so it must not call set_status or get_update_status: the
    // mutex isn't recursive. The copy lets the event go out after the lock is released.
    std::lock_guard lock(app.state.status_lock);
    change(app.state.current_status);
    app.state.current_status.needs_admin = kind.needs_admin;
    app.state.current_status.manual_only = kind.manual_only;
    copy = app.state.current_status;
  }
  if (!app.emit) return;
  try {
    app.emit("update-status", to_json(copy));
  } catch (...) {
    // A failed delivery is dropped; the next change sends the whole status again.
  }
}

nlohmann::ordered_json get_update_status(App& app) {
  UpdateStatus copy;
  {
    std::lock_guard lock(app.state.status_lock);
    copy = app.state.current_status;
  }
  // The flags are worked out for this answer, so they are right even before the first set_status
  // has stored them.
  const InstallKind kind = install_kind();
  copy.needs_admin = kind.needs_admin;
  copy.manual_only = kind.manual_only;
  return to_json(copy);
}

asio::awaitable<std::expected<void, std::string>> check_and_download_inner(
    std::shared_ptr<App> app) {
  {
    std::lock_guard lock(app->state.pending_lock);
    // A waiting download ends the pass as a success without touching the status, so "ready" stays
    // and nothing is fetched twice.
    if (app->state.pending) co_return std::expected<void, std::string>{};
  }
  set_status(*app, [](UpdateStatus& s) {
    s.state = "checking";
    s.error.reset();
  });

  auto built = SelfUpdater::build(app->config, kRequestTimeout);
  if (!built) co_return std::unexpected(built.error());
  const SelfUpdater updater = std::move(*built);

  // Each awaited operation is made in a statement of its own: GCC 12 mishandles temporaries
  // inside co_await expressions.
  auto check_op = detail::run_blocking_within<CheckResult>([updater] { return updater.check(); });
  const CheckResult checked = *co_await std::move(check_op);
  if (!checked) co_return std::unexpected(checked.error());
  // The result has two layers: an error means the check failed, an empty optional means there is
  // nothing newer to offer.
  if (!*checked) {
    set_status(*app, [](UpdateStatus& s) {
      s.state = "current";
      s.version.reset();
      s.notes.reset();
      s.progress.reset();
      s.error.reset();
    });
    co_return std::expected<void, std::string>{};
  }

  Update update = **checked;
  // Version and notes are copied because `update` is moved into the pending slot before `offer`
  // runs for the last time.
  const std::string version = update.version;
  const std::optional<std::string> notes = update.notes;
  auto offer = [&](std::string_view state, std::optional<double> progress) {
    set_status(*app, [&](UpdateStatus& s) {
      s.state = state;
      s.version = version;
      s.notes = notes;
      s.progress = progress;
      s.error.reset();
    });
  };

  // Here "ready" only announces the version: nothing is downloaded or stored as pending, so
  // install_update_now still rejects and the next pass checks again.
  if (install_kind().manual_only) {
    offer("ready", std::nullopt);
    co_return std::expected<void, std::string>{};
  }
  offer("downloading", 0.0);

  // Used only from inside the download, one piece at a time.
  struct Progress {
    std::uint64_t received = 0;
    double last = 0.0;
  };
  // Shared so that copies of the callback add to one count; a plain captured value would be
  // counted separately in each copy.
  auto progress = std::make_shared<Progress>();
  ChunkFn on_chunk = [app, progress](std::size_t len, std::optional<std::uint64_t> total) {
    progress->received += len;
    // Without a usable total there is no fraction to work out, and progress stays at the 0.0 set
    // before the download.
    if (!total || *total == 0) return;
    const double p =
        std::min(1.0, static_cast<double>(progress->received) / static_cast<double>(*total));
    // With a total of 1000 and chunks of 15, 0.015 is held back, 0.030 is sent, 0.045 is held back
    // and 0.060 is sent. Reaching 1.0 is sent whatever the step.
    if (p >= 1.0 || p - progress->last >= kProgressStep) {
      progress->last = p;
      set_status(*app, [p](UpdateStatus& s) { s.progress = p; });
    }
  };
  auto download_op = detail::run_blocking_within<DownloadResult>(
      [updater, update, on_chunk] { return updater.download(update, on_chunk, [] {}); });
  DownloadResult downloaded = *co_await std::move(download_op);
  if (!downloaded) co_return std::unexpected(downloaded.error());

  {
    // The package is stored before "ready" is sent, so a page that reacts by installing at once
    // finds it.
    std::lock_guard lock(app->state.pending_lock);
    app->state.pending = PendingUpdate{std::move(update), std::move(*downloaded)};
  }
  offer("ready", std::nullopt);
  co_return std::expected<void, std::string>{};
}

asio::awaitable<void> check_and_download(std::shared_ptr<App> app) {
  {
    // The lock covers only the test and set of the flag. It must be released before the co_await,
    // since the coroutine may resume on another thread and a mutex must be unlocked by the thread
    // that locked it.
    std::lock_guard lock(app->state.busy_lock);
    if (app->state.busy) co_return;
    app->state.busy = true;
  }
  std::expected<void, std::string> result;
  try {
    auto pass = check_and_download_inner(app);
    result = co_await std::move(pass);
  } catch (const std::exception& e) {
    // Turning the exception into an error result lets the pass go on to report it and clear
    // `busy`; otherwise later passes would return at once.
    result = std::unexpected(std::string(e.what()));
  }
  if (!result) {
    print_line(stderr, "[Updater] Background update failed: " + result.error());
    set_status(*app, [&](UpdateStatus& s) {
      s.state = "error";
      s.progress.reset();
      s.error = result.error();
    });
  }
  std::lock_guard lock(app->state.busy_lock);
  app->state.busy = false;
}

void start_background(std::shared_ptr<App> app, std::chrono::seconds first_delay) {
  // The lambda captures nothing and takes its values as parameters, which are kept in the
  // coroutine frame. Captures would dangle once this function returns and the lambda is destroyed.
  auto loop = [](std::shared_ptr<App> app, std::chrono::seconds delay) -> asio::awaitable<void> {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_after(delay);
    co_await timer.async_wait(asio::use_awaitable);
    for (;;) {
      auto pass = check_and_download(app);
      co_await std::move(pass);
      timer.expires_after(app->pass_interval);
      co_await timer.async_wait(asio::use_awaitable);
    }
  };
  asio::co_spawn(asio::make_strand(shell::runtime()), loop(std::move(app), first_delay),
                 asio::detached);
}

asio::awaitable<std::expected<nlohmann::ordered_json, std::string>> check_for_update_now(
    std::shared_ptr<App> app) {
  // If another pass is running, this returns at once. Either way the outcome is seen through the
  // status, not the answer.
  auto pass = check_and_download(std::move(app));
  co_await std::move(pass);
  co_return nlohmann::ordered_json(nullptr);
}

asio::awaitable<std::expected<nlohmann::ordered_json, std::string>> install_update_now(
    std::shared_ptr<App> app) {
  std::optional<PendingUpdate> taken;
  {
    std::lock_guard lock(app->state.pending_lock);
    // Swapping with an empty optional takes the package in one step under the lock, so a second
    // install request finds nothing and is rejected.
    taken.swap(app->state.pending);
  }
  if (!taken) co_return std::unexpected(std::string(kNothingPending));
  set_status(*app, [](UpdateStatus& s) { s.state = "installing"; });

  // The task and this coroutine share one package, which avoids copying its bytes and keeps it
  // available to put back after a failure.
  auto bytes = std::make_shared<PendingUpdate>(std::move(*taken));
  auto install_op = detail::run_blocking_within<InstallResult>([app, bytes]() -> InstallResult {
    SHELL_TRY(install_appimage(bytes->bytes));
    return app->restart();  // comes back only when the restart failed
  });
  const InstallResult installed = *co_await std::move(install_op);

  if (installed) {
    // The host's restart hook has taken over and the process is about to end.
    co_return nlohmann::ordered_json(nullptr);
  }
  {
    // A pass that ran meanwhile may have stored another copy; the taken one goes back.
    std::lock_guard lock(app->state.pending_lock);
    app->state.pending = std::move(*bytes);
  }
  const std::string text = installed.error();
  set_status(*app, [&](UpdateStatus& s) {
    s.state = "ready";
    s.error = text;
  });
  co_return std::unexpected(text);
}

}  // namespace corvel::updater
