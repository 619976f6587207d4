/*
 * Checks for an update at launch behind a progress screen, and opens the main window when there is
 * nothing to install or a step fails. run_launch_update opens the screen and spawns launch_task,
 * which checks, downloads and installs in turn, awaiting each as a blocking job. Outcomes that do
 * not end in a restart run the continuation and hand over to background updates, with a delay
 * chosen by the outcome. The shared Launch record keeps the app, screen and continuation alive
 * across the awaits.
 */
#include "updater/launch.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/strand.hpp>

#include "shell/runtime.hpp"
#include "shell/trace.hpp"
#include "shell/try.hpp"
#include "updater/tasks.hpp"

namespace corvel::updater {
namespace {

// Delays before the first background check: 10 minutes after a failed check or download, 4 hours
// when already current, and none after a slow download, a failed install or a screen that would
// not open.
constexpr std::chrono::seconds kAfterGiveUp{600};
constexpr std::chrono::seconds kAfterCurrent{14'400};
constexpr std::chrono::seconds kAtOnce{0};
constexpr double kScreenStep = 0.01;
using CheckResult = std::expected<std::optional<Update>, std::string>;
using DownloadResult = std::expected<std::string, std::string>;
using InstallResult = std::expected<void, std::string>;

// The task's own record; the chunk callback is the only user of `received` and `last`.
struct Launch {
  std::shared_ptr<App> app;
  std::shared_ptr<LaunchScreen> screen;
  std::function<void()> continuation;
  LaunchOptions options;

  // A start_background function in the options replaces the real one and receives the same delay.
  void hand_over(std::chrono::seconds first_delay) const {
    if (options.start_background) {
      options.start_background(first_delay);
    } else {
      start_background(app, first_delay);
    }
  }

  // The main window is revealed before the screen goes away.
  void close_splash_and_open() const {
    shell::trace("launch-close");
    if (continuation) continuation();
    screen->close();
  }

  void give_up() const {
    close_splash_and_open();
    hand_over(kAfterGiveUp);
  }
};

// Formats 0.5 as "0.500". A value too long for the buffer gives "null", which the script accepts
// in place of a number.
std::string three_decimals(double value) {
  std::array<char, 64> buf{};
  // to_chars ignores the process locale, so the point stays a point.
  auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 3);
  if (ec != std::errc()) return "null";
  return std::string(buf.data(), end);
}

asio::awaitable<void> launch_task(std::shared_ptr<Launch> launch) {
  shell::trace("launch-task");
  const auto& options = launch->options;
  auto built = SelfUpdater::build(launch->app->config, options.check_request_timeout);
  if (!built) {
    print_line(stderr, "[Updater] Updater unavailable: " + built.error());
    launch->give_up();
    co_return;
  }
  SelfUpdater updater = std::move(*built);

  // The job captures its own copies of the updater and this flag, so it uses nothing from the
  // coroutine's frame if it outlasts the wait.
  auto check_cancel = std::make_shared<std::atomic<bool>>(false);
  // Each awaited operation is made in a statement of its own: GCC 12 mishandles temporaries
  // inside co_await expressions.
  auto check_op = detail::run_blocking_within<CheckResult>(
      [updater, check_cancel] { return updater.check(check_cancel); }, options.check_bound,
      check_cancel);
  shell::trace("launch-check");
  // Three layers to unwrap: an empty outer optional means the time bound passed, an error means
  // the check failed, and an empty inner optional means there is no update. The tests below must
  // keep that order before ***checked is read.
  const std::optional<CheckResult> checked = co_await std::move(check_op);
  shell::trace("launch-checked");
  if (!checked) {
    print_line(stderr, "[Updater] Launch check timed out");
    launch->give_up();
    co_return;
  }
  if (!*checked) {
    print_line(stderr, "[Updater] Launch check failed: " + checked->error());
    launch->give_up();
    co_return;
  }
  if (!**checked) {
    launch->close_splash_and_open();
    set_status(*launch->app, [](UpdateStatus& s) {
      s.state = "current";
      s.version.reset();
      s.notes.reset();
      s.progress.reset();
      s.error.reset();
    });
    launch->hand_over(kAfterCurrent);
    co_return;
  }

  const Update update = ***checked;
  print_line(stdout, "[Updater] " + update.current_version + " → " + update.version + " at launch");
  launch->screen->show("Downloading update " + update.version + "…", std::nullopt);

  // Only the launch's own bound limits the download, not the check's request time-out.
  updater.set_request_timeout(std::nullopt);
  struct Progress {
    std::uint64_t received = 0;
    double last = 0.0;
    std::string version;
  };
  // Shared because the callback is copied into the download job and has to keep one running count
  // across copies.
  auto progress = std::make_shared<Progress>();
  progress->version = update.version;
  auto download_cancel = std::make_shared<std::atomic<bool>>(false);
  ChunkFn on_chunk = [screen = launch->screen, progress, download_cancel](
                         std::size_t len, std::optional<std::uint64_t> total) {
    progress->received += len;
    // The count grows even when nothing is drawn. Without a known total the first message stays
    // up, and after a cancel late chunks must not write over a screen the launch has finished
    // with.
    if (!total || *total == 0 || download_cancel->load()) return;
    // Capped because more bytes may arrive than the announced total.
    const double fraction =
        std::min(1.0, static_cast<double>(progress->received) / static_cast<double>(*total));
    // Limits redraws to steps of one percent of the total: after 0.500, a chunk reaching 0.505 is
    // skipped and one reaching 0.512 is shown as 51%. A full 1.0 passes however small the last
    // step was.
    if (fraction < 1.0 && fraction - progress->last < kScreenStep) return;
    progress->last = fraction;
    // Truncated, never rounded: 1.49 % reads "1%".
    const auto percent =
        static_cast<std::uint32_t>(std::clamp(100.0 * fraction, 0.0, 4'294'967'295.0));
    screen->show("Downloading update " + progress->version + "… " + std::to_string(percent) + "%",
                 fraction);
  };
  auto download_op = detail::run_blocking_within<DownloadResult>(
      [updater, update, on_chunk, download_cancel] {
        return updater.download(
            update, on_chunk, [] {}, download_cancel);
      },
      options.download_bound, download_cancel);
  std::optional<DownloadResult> downloaded = co_await std::move(download_op);
  // Running out of time is not treated as a failure: background updates start at once instead of
  // after the give-up delay.
  if (!downloaded) {
    print_line(stderr, "[Updater] Launch download too slow — continuing in the background");
    launch->close_splash_and_open();
    launch->hand_over(kAtOnce);
    co_return;
  }
  if (!*downloaded) {
    print_line(stderr, "[Updater] Launch download failed: " + downloaded->error());
    launch->give_up();
    co_return;
  }

  launch->screen->show("Installing…", std::nullopt);
  // Held by pointer so that copying the job does not copy the whole downloaded image.
  auto bytes = std::make_shared<std::string>(std::move(**downloaded));
  // Unlike the check and the download, this passes no time bound, and the result is dereferenced
  // untested, so the wait must yield a value. The restart comes only after the install has
  // succeeded.
  auto install_op =
      detail::run_blocking_within<InstallResult>([app = launch->app, bytes]() -> InstallResult {
        SHELL_TRY(install_appimage(*bytes));
        return app->restart();  // comes back only when the restart failed or was handed over
      });
  const InstallResult installed = *co_await std::move(install_op);
  if (installed) co_return;  // the process is ending; the screen stays up

  print_line(stderr, "[Updater] Install failed: " + installed.error());
  launch->close_splash_and_open();
  set_status(*launch->app, [&](UpdateStatus& s) {
    s.state = "error";
    s.version.reset();
    s.notes.reset();
    s.progress.reset();
    s.error = installed.error();
  });
  launch->hand_over(kAtOnce);
}

}  // namespace

// Dumping the text as JSON escapes quotes and line breaks, so it stays one string literal: say
// "hi" becomes "say \"hi\"". The leading && makes the script do nothing while the page has not
// defined its handler.
std::string splash_script(std::string_view text, std::optional<double> progress) {
  std::string literal;
  try {
    literal = nlohmann::json(std::string(text))
                  .dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    literal = "\"\"";  // text that is not UTF-8
  }
  return "window.corvelUpdater && window.corvelUpdater({ text: " + literal +
         ", progress: " + (progress ? three_decimals(*progress) : std::string("null")) + " })";
}

void run_launch_update(std::shared_ptr<App> app, std::shared_ptr<LaunchScreen> screen,
                       std::function<void()> continuation, LaunchOptions options) {
  auto launch = std::make_shared<Launch>(
      Launch{std::move(app), std::move(screen), std::move(continuation), std::move(options)});
  auto opened = launch->screen->open();
  shell::trace("launch-screen-open");
  // With no screen to show or close, the continuation is called directly and the update is left to
  // the background.
  if (!opened) {
    print_line(stderr, "[Updater] Could not open the update window: " + opened.error());
    if (launch->continuation) launch->continuation();
    launch->hand_over(kAtOnce);
    return;
  }
  // The strand keeps the coroutine's steps from overlapping on the runtime's threads. The caller
  // gets control back without waiting for the check.
  asio::co_spawn(asio::make_strand(shell::runtime()), launch_task(std::move(launch)),
                 asio::detached);
}

}  // namespace corvel::updater
