// check_for_update_now and install_update_now: the guard, the pending update, the install.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support.hpp"
#include "updater/updater.hpp"

namespace corvel::updater::test {
namespace {

using Strings = std::vector<std::string>;

// Fixture for the two commands: it can place an AppImage on disk, bring an app to the point where
// an update is pending, and run the install to its end.
class CommandsTest : public ServerTest {
 protected:
  // An AppImage in its own folder, as $APPIMAGE.
  fs::path appimage(mode_t mode = 0751) {
    // The folder holds nothing else, so tests can count its entries and change its permissions
    // without touching the rest of the home folder.
    const fs::path dir = home->path() / "apps";
    fs::create_directories(dir);
    const fs::path file = dir / "Corvel.AppImage";
    write_text(file, "old build");
    ::chmod(file.c_str(), mode);
    ::setenv("APPIMAGE", file.c_str(), 1);
    return file;
  }
  // Runs one whole check, after which the update is pending. The test must have published a
  // release first, otherwise the check cannot reach "ready".
  std::shared_ptr<App> downloaded(RestartFn restart = nullptr) {
    auto app = make_app(std::move(restart));
    run_task(check_for_update_now(app));
    EXPECT_EQ(events.all().back()["state"], "ready");
    return app;
  }
  std::expected<nlohmann::ordered_json, std::string> install(const std::shared_ptr<App>& app) {
    return run_task(install_update_now(app));
  }
  // The package is a short text, so a test can read the installed file back and compare it whole.
  Release release{.package = "#!/bin/sh\necho 1.8.0\n"};
};

TEST_F(CommandsTest, InstallWithNothingDownloaded) {
  auto app = make_app();
  auto r = install(app);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No update has been downloaded yet.");
  // The refusal comes before any state is announced, so pages see no "installing".
  EXPECT_EQ(events.size(), 0u);
  EXPECT_EQ(get_update_status(*app)["state"], "");
}

TEST_F(CommandsTest, WithAnUpdatePendingAPassMakesNoRequest) {
  publish(*server, release);
  auto app = downloaded();
  // The download made requests and events of its own, so the test compares with these counts and
  // not with zero.
  const auto before = server->requests().size();
  const auto sent = events.size();
  // The second round shows that the first did not use up the pending update.
  for (int i = 0; i < 2; ++i) {
    auto r = run_task(check_for_update_now(app));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, nullptr);
  }
  EXPECT_EQ(server->requests().size(), before);
  EXPECT_EQ(events.size(), sent);
}

TEST_F(CommandsTest, OverlappingChecksMakeOneManifestRequest) {
  // The same version as the running one, so the pass ends in "current" and downloads nothing.
  release.version = "1.7.21";
  publish(*server, release);
  // The delay keeps the first pass busy for 5 s. It has to stay longer than the 4 s wait below, or
  // a second call that merely queued behind the first could still pass.
  server->set_routes({{kManifestPath, {{"file", "manifest.json"}, {"delay_ms", 5000}}}});
  auto app = make_app();
  auto first = asio::co_spawn(shell::runtime(), check_for_update_now(app), asio::use_future);
  // Waiting for the event makes sure the first pass is under way before the second call starts;
  // otherwise either could come first.
  ASSERT_TRUE(events.wait_state("checking"));
  auto second = asio::co_spawn(shell::runtime(), check_for_update_now(app), asio::use_future);
  // The later call answers null at once while the first pass still runs.
  ASSERT_EQ(second.wait_for(4s), std::future_status::ready);
  EXPECT_EQ(second.get().value(), nullptr);
  // A zero wait only asks whether the first pass has finished. It has not, so the second answer
  // did not come from its result.
  EXPECT_EQ(first.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(first.get().value(), nullptr);
  EXPECT_EQ(server->count(kManifestPath), 1);
  EXPECT_EQ(events.states(), (Strings{"checking", "current"}));
}

TEST_F(CommandsTest, InstallReplacesTheAppImageKeepingItsMode) {
  const fs::path file = appimage(0751);
  publish(*server, release);
  auto app = downloaded([this]() -> std::expected<void, std::string> {
    std::lock_guard lock(restart_lock);
    // Records the path the restart would start from, read at the moment of the hand-over.
    restarts.push_back(std::getenv("APPIMAGE"));
    return {};  // handed over
  });
  auto r = install(app);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_text(file), release.package);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  // One entry means the AppImage alone: no temporary file or copy of the old build stays beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
  EXPECT_EQ(restarts, (Strings{file.string()}));
  // After a successful hand-over no further state follows.
  EXPECT_EQ(events.all().back()["state"], "installing");
}

TEST_F(CommandsTest, AFailedInstallPutsTheUpdateBackForARetry) {
  const fs::path file = appimage();
  // Replacing a file by renaming needs write permission on its folder, so the folder is what gets
  // locked, not the file.
  const fs::path dir = file.parent_path();
  ::chmod(dir.c_str(), 0555);
  // A privileged user such as root can write despite the mode, and then the install would not
  // fail; the probe finds that out and skips the test.
  if (const int fd = ::open((dir / "probe").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      fd >= 0) {
    ::close(fd);
    GTEST_SKIP() << "folder permissions are not enforced";
  }
  publish(*server, release);
  auto app = downloaded([this]() -> std::expected<void, std::string> {
    std::lock_guard lock(restart_lock);
    restarts.push_back("restart");
    return {};
  });
  // The update must be back in place by the time "ready" reaches the pages.
  bool pending_at_ready = false;
  // Wraps the existing emit to look at the pending update at the very moment "ready" is sent;
  // checking after the install returned could not show the order. The old function is captured
  // before the assignment replaces it, so events still get recorded.
  app->emit = [&, inner = app->emit](std::string_view name, const nlohmann::ordered_json& s) {
    if (s["state"] == "ready") {
      std::lock_guard lock(app->state.pending_lock);
      pending_at_ready = app->state.pending.has_value();
    }
    inner(name, s);
  };
  // Drops the events of the check, so the states below belong to the install alone.
  events.clear();

  auto r = install(app);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Couldn't replace " + file.string() + ": Permission denied");
  EXPECT_EQ(events.states(), (Strings{"installing", "ready"}));
  const auto ready = events.all().back();
  EXPECT_EQ(ready["error"], r.error());
  EXPECT_EQ(ready["version"], "1.8.0");
  EXPECT_EQ(ready["notes"], "Faster start");
  EXPECT_TRUE(pending_at_ready);
  EXPECT_EQ(read_text(file), "old build");
  // The failure comes before the restart is asked for, and the old build is still whole.
  EXPECT_TRUE(restarts.empty());

  // The retry finds the same update; "installing" still shows the earlier error.
  ::chmod(dir.c_str(), 0755);
  events.clear();
  // The same app installs again without another check, which works only because the update was put
  // back.
  auto again = install(app);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(events.all().front()["state"], "installing");
  EXPECT_EQ(events.all().front()["error"], r.error());
  EXPECT_EQ(read_text(file), release.package);
  EXPECT_EQ(restarts, (Strings{"restart"}));
}

TEST_F(CommandsTest, OnlyAnAppImageInstallsItself) {
  const std::string refusal =
      "This copy of Corvel isn't an AppImage, so it can't install updates itself.";
  publish(*server, release);
  struct Case {
    std::string name;
    std::function<void()> setup;
  };
  // The steps run later, one per round of the loop, because each changes the same environment
  // variable.
  const Case cases[] = {
      {"unset", [] { ::unsetenv("APPIMAGE"); }},
      {"empty", [] { ::setenv("APPIMAGE", "", 1); }},
      {"a folder", [this] { ::setenv("APPIMAGE", home->path().c_str(), 1); }},
      {"missing", [this] { ::setenv("APPIMAGE", (home->path() / "gone").c_str(), 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    c.setup();
    // Each row gets a new app. The check reaches "ready" whatever APPIMAGE holds; only the install
    // looks at it and refuses.
    auto app = downloaded();
    auto r = install(app);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), refusal);
    EXPECT_EQ(events.all().back()["state"], "ready");
    EXPECT_EQ(events.all().back()["error"], refusal);
  }
}

TEST_F(CommandsTest, ARestartThatFailsIsReportedAndTheUpdateKept) {
  // A valid AppImage gets the install past that refusal and as far as the restart.
  appimage();
  publish(*server, release);
  auto app = downloaded();  // the fixture's restart refuses
  auto r = install(app);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "restart refused in tests");
  std::lock_guard lock(app->state.pending_lock);
  // With the update still pending, another install needs no new download.
  EXPECT_TRUE(app->state.pending);
}

}  // namespace
}  // namespace corvel::updater::test
