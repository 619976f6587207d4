#pragma once
// The launch-time update flow behind the launch update screen. The host supplies the
// screen (the `updater` window on updater.html) and the continuation.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "updater/updater.hpp"

namespace corvel::updater {

// The launch update screen, implemented by the host.
struct LaunchScreen {
  virtual ~LaunchScreen() = default;
  // Opens the `updater` window; called on the main thread. The shell's error text on failure.
  virtual std::expected<void, std::string> open() = 0;
  // Evaluates splash_script(text, progress) in the `updater` window if it still exists,
  // ignoring the result. Called from task threads: posts to the main thread, never waits.
  virtual void show(std::string text, std::optional<double> progress) = 0;
  // Asks the `updater` window to close if it exists, errors ignored. Posts, never waits.
  virtual void close() = 0;
};

// "window.corvelUpdater && window.corvelUpdater({ text: <JSON string>, progress: <P> })",
// P with three decimals, or null when the progress is unknown (indeterminate bar). A text that
// is not UTF-8 is dropped whole (an empty text), never shown in part.
std::string splash_script(std::string_view text, std::optional<double> progress);

struct LaunchOptions {
  std::chrono::milliseconds check_request_timeout{8'000};
  std::chrono::milliseconds check_bound{8'000};
  std::chrono::milliseconds download_bound{300'000};
  // Where the flow hands over; start_background(app, delay) when empty.
  std::function<void(std::chrono::seconds first_delay)> start_background;
};

// Called once, on the main thread. Opens the screen and starts the launch task, returning
// at once. Every end but a restart runs `continuation` (which posts its window work) before
// closing the screen, then starts the background loop once.
void run_launch_update(std::shared_ptr<App> app, std::shared_ptr<LaunchScreen> screen,
                       std::function<void()> continuation, LaunchOptions options = {});

}  // namespace corvel::updater
