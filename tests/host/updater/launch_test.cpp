// The launch-time flow: every way it ends, and what the screen is shown.
#include <gtest/gtest.h>

#include "support.hpp"
#include "updater/launch.hpp"

namespace corvel::updater::test {
namespace {

using Strings = std::vector<std::string>;
using Shown = std::pair<std::string, std::optional<double>>;

// Records what the flow does, in order, across the screen, the continuation, the hand-over
// and the restart.
struct Journal {
  std::mutex m;
  std::condition_variable cv;
  Strings steps;
  std::vector<Shown> shown;
  // Steps and shown texts share one lock, because the flow may add to them while the test thread
  // waits.
  void add(std::string step) {
    std::lock_guard lock(m);
    steps.push_back(std::move(step));
    cv.notify_all();
  }
  // Waits for the flow to end, which is when its last step is a background start or a restart.
  // Only the last step is looked at, so nothing may follow these two. Gives false after 20 s, so
  // time limits set in the tests have to stay below that.
  bool wait_end() {
    std::unique_lock lock(m);
    return cv.wait_for(lock, 20s, [&] {
      return !steps.empty() &&
             (steps.back().starts_with("background") || steps.back() == "restart");
    });
  }
};

// Writes to the fixture's journal through a reference, so the journal has to outlive the screen.
struct RecordingScreen : LaunchScreen {
  explicit RecordingScreen(Journal& j) : journal(j) {}
  std::expected<void, std::string> open() override {
    journal.add("open");
    // The attempt is recorded before it fails, which is why "open" also heads the steps of a
    // screen that cannot open.
    if (open_error) return std::unexpected(*open_error);
    return {};
  }
  // Texts go to their own list and wake nobody, since no text ends the flow.
  void show(std::string text, std::optional<double> progress) override {
    std::lock_guard lock(journal.m);
    journal.shown.emplace_back(std::move(text), progress);
  }
  void close() override { journal.add("close"); }
  Journal& journal;
  std::optional<std::string> open_error;
};

class LaunchTest : public ServerTest {
 public:
  struct Result {
    Strings steps;
    std::vector<Shown> shown;
    std::string out, err;
  };
  // Runs the flow once to its end and returns copies of all it left behind. Call it once per test:
  // the journal is not cleared, so in a second run wait_end would find the old last step and
  // return at once.
  Result launch(const std::shared_ptr<App>& app, LaunchOptions options = {},
                std::optional<std::string> open_error = {}) {
    auto screen = std::make_shared<RecordingScreen>(journal);
    screen->open_error = open_error;
    // Replaces the real background start with a journal entry that holds the delay in seconds,
    // such as "background 600".
    options.start_background = [this](std::chrono::seconds delay) {
      journal.add("background " + std::to_string(delay.count()));
    };
    // Both streams are captured before the flow starts, so its first line is not missed.
    Capture out(1), err(2);
    run_launch_update(
        app, screen, [this] { journal.add("continuation"); }, options);
    EXPECT_TRUE(journal.wait_end());
    std::lock_guard lock(journal.m);
    return {journal.steps, journal.shown, out.text(), err.text()};
  }
  // The restart reports success but the process lives on, so the test can look at what the flow
  // did up to that point.
  std::shared_ptr<App> app_with_restart() {
    return make_app([this]() -> std::expected<void, std::string> {
      journal.add("restart");
      return {};  // handed over: the process would end here
    });
  }
  Journal journal;
};

// One way the launch can end: setup bends the server, the app or the options, and the remaining
// fields say what must be seen afterwards. steps is compared whole and in order.
struct Outcome {
  std::string name;
  std::function<void(LaunchTest&, App&, LaunchOptions&)> setup;
  std::optional<std::string> open_error;
  Strings steps;
  std::string err;  // the stderr line (a prefix of it)
  std::string state;
  bool offered = false;  // the "→ at launch" line on stdout
};

// Without this GoogleTest would print the struct as raw bytes when a row fails.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << o.name;
}

class LaunchOutcome : public LaunchTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(LaunchOutcome, EndsAsTheTableSays) {
  const Outcome& c = GetParam();
  auto app = app_with_restart();
  LaunchOptions options;
  // Generous limits, so that only rows about slowness run into them; those shorten a limit in
  // setup, which therefore runs after these lines.
  options.check_bound = 15s;
  options.download_bound = 20s;
  c.setup(*this, *app, options);
  const Result r = launch(app, options, c.open_error);

  EXPECT_EQ(r.steps, c.steps);
  // An empty expectation means nothing at all on stderr. It needs its own branch, because every
  // string starts with an empty one.
  if (c.err.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    // The table may give only a prefix, so the newline count makes sure that a single line was
    // written.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(r.out, c.offered ? "[Updater] 1.7.21 → 1.8.0 at launch\n" : "");
  const auto status = get_update_status(*app);
  EXPECT_EQ(status["state"], c.state);
  if (c.state == "error") {
    EXPECT_EQ(status["version"], nullptr);
    // The page and the log must carry the same text, compared here in full.
    EXPECT_EQ("[Updater] Install failed: " + status["error"].get<std::string>() + "\n", r.err);
  }
}

// The steps shared by the rows where the check or the download fails: the application continues
// before the screen closes, and the next check waits 600 s.
const Strings kGaveUp600 = {"open", "continuation", "close", "background 600"};

// The delay in the last step tells the endings apart: 0 when the background should take over at
// once, 600 after a failed check or download, 14400 when there was no update. A screen that never
// opened has no "close".
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchOutcome,
    ::testing::Values(
        Outcome{"ScreenCannotOpen",
                [](LaunchTest&, App&, LaunchOptions&) {},
                "no display",
                {"open", "continuation", "background 0"},
                "[Updater] Could not open the update window: no display\n",
                ""},
        Outcome{"UpdaterUnavailable",
                [](LaunchTest&, App& app, LaunchOptions&) { app.config.endpoint.clear(); },
                {},
                kGaveUp600,
                "[Updater] Updater unavailable: Updater does not have any endpoints set.\n",
                ""},
        Outcome{"CheckLongerThanItsBound",
                [](LaunchTest& t, App&, LaunchOptions& o) {
                  // This row and the next use the same silent server and differ in the limit they
                  // shorten: here the bound on the whole check, there the time-out of the single
                  // request, which ends in another message.
                  t.server->set_routes({{kManifestPath, {{"silent", true}}}});
                  o.check_bound = 300ms;
                },
                {},
                kGaveUp600,
                "[Updater] Launch check timed out\n",
                ""},
        Outcome{"CheckRequestTimesOut",
                [](LaunchTest& t, App&, LaunchOptions& o) {
                  t.server->set_routes({{kManifestPath, {{"silent", true}}}});
                  o.check_request_timeout = 300ms;
                },
                {},
                kGaveUp600,
                "[Updater] Launch check failed: Could not fetch a valid release JSON from the "
                "remote: Operation timed out",
                ""},
        Outcome{"CheckFailed",
                [](LaunchTest& t, App&, LaunchOptions&) {
                  t.server->set_routes({{kManifestPath, {{"status", 500}}}});
                },
                {},
                kGaveUp600,
                "[Updater] Launch check failed: Could not fetch a valid release JSON from the "
                "remote: the server answered with status 500\n",
                ""},
        Outcome{"NoUpdate",
                [](LaunchTest& t, App&, LaunchOptions&) {
                  // The offered version equals the running one, so nothing is downloaded.
                  publish(*t.server, Release{.version = "1.7.21"});
                },
                {},
                {"open", "continuation", "close", "background 14400"},
                "",
                "current"},
        Outcome{"DownloadTooSlow",
                [](LaunchTest& t, App&, LaunchOptions& o) {
                  // 100,000 bytes in pieces of 1,000, one every 100 ms, take about 10 s, well past
                  // the 6 s bound set below.
                  Release r;
                  r.package = std::string(100'000, 's');
                  r.package_route = {{"chunk_size", 1000}, {"chunk_delay_ms", 100}};
                  publish(*t.server, r);
                  // Longer than the check's request time-out: only the launch bound counts.
                  o.check_request_timeout = 3s;
                  o.download_bound = 6s;
                },
                {},
                {"open", "continuation", "close", "background 0"},
                "[Updater] Launch download too slow — continuing in the background\n",
                "",
                true},
        Outcome{"DownloadFailed",
                [](LaunchTest& t, App&, LaunchOptions&) {
                  // The package arrives but fails its signature check, which counts as a failed
                  // download; the offer had already been printed.
                  publish(*t.server, Release{.tamper = true});
                },
                {},
                kGaveUp600,
                "[Updater] Launch download failed: The update package's signature is not "
                "valid: ",
                "",
                true},
        Outcome{"InstallFailed",
                [](LaunchTest& t, App&, LaunchOptions&) { publish(*t.server, Release{}); },
                {},
                {"open", "continuation", "close", "background 0"},
                "[Updater] Install failed: This copy of Corvel isn't an AppImage, so it can't "
                "install updates itself.\n",
                "error",
                true},
        Outcome{"Installed",
                [](LaunchTest& t, App&, LaunchOptions&) {
                  // A real file behind APPIMAGE lets the install succeed. The restart then ends
                  // the flow, so neither the continuation nor "close" follows.
                  const fs::path file = t.home->path() / "Corvel.AppImage";
                  write_text(file, "old");
                  ::setenv("APPIMAGE", file.c_str(), 1);
                  publish(*t.server, Release{});
                },
                {},
                {"open", "restart"},
                "",
                "",
                true}),
    [](const auto& info) { return info.param.name; });

TEST_F(LaunchTest, ScreenShowsTruncatedPercentagesInStepsOfOnePercent) {
  const fs::path file = home->path() / "Corvel.AppImage";
  write_text(file, "old");
  ::setenv("APPIMAGE", file.c_str(), 1);
  Release release;
  release.package = std::string(200'000, 'p');
  // Pieces of 0.5 %: the first one alone shows nothing.
  release.package_route = {{"chunk_size", 1000}, {"chunk_delay_ms", 1}};
  publish(*server, release);
  const Result r = launch(app_with_restart());

  // The least there can be: the opening text, one percentage and "Installing…".
  ASSERT_GE(r.shown.size(), 3u);
  EXPECT_EQ(r.shown.front(), (Shown{"Downloading update 1.8.0…", std::nullopt}));
  EXPECT_EQ(r.shown.back(), (Shown{"Installing…", std::nullopt}));
  double last = 0.0;
  // Leaves out the first and the last entry, which carry no progress.
  for (std::size_t i = 1; i + 1 < r.shown.size(); ++i) {
    const auto& [text, progress] = r.shown[i];
    SCOPED_TRACE(text);
    ASSERT_TRUE(progress);
    // Each step is at least one percent; only the final 1.0 may follow more closely, say after
    // 0.995. With pieces of 0.5 % the first gives 0.005 and shows nothing, the second gives 0.01
    // and shows 1%.
    EXPECT_TRUE(*progress == 1.0 || *progress - last >= 0.01);
    EXPECT_GE(*progress, 0.01);
    // The cast cuts the fraction off, so 0.019 reads 1% and not 2%.
    EXPECT_EQ(text, "Downloading update 1.8.0… " +
                        std::to_string(static_cast<unsigned>(100.0 * *progress)) + "%");
    last = *progress;
  }
  EXPECT_EQ(r.shown[r.shown.size() - 2], (Shown{"Downloading update 1.8.0… 100%", 1.0}));
  // About a hundred percentages and the two texts around them; showing each of the 200 pieces
  // would go far beyond this.
  EXPECT_LE(r.shown.size(), 103u);
  EXPECT_EQ(read_text(file), release.package);
}

TEST_F(LaunchTest, WithoutALengthTheBarStaysIndeterminate) {
  const fs::path file = home->path() / "Corvel.AppImage";
  write_text(file, "old");
  ::setenv("APPIMAGE", file.c_str(), 1);
  Release release;
  release.package = std::string(50'000, 'c');
  // A chunked answer carries no Content-Length, so there is no total to work a percentage out
  // from.
  release.package_route = {{"chunked", true}, {"chunk_size", 1000}};
  publish(*server, release);
  const Result r = launch(app_with_restart());
  // Fifty pieces arrive, yet nothing is shown between the two texts.
  EXPECT_EQ(r.shown, (std::vector<Shown>{{"Downloading update 1.8.0…", std::nullopt},
                                         {"Installing…", std::nullopt}}));
}

}  // namespace
}  // namespace corvel::updater::test
