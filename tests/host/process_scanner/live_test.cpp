// Real processes against the fixture database compiled into this test executable.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "process_scanner/process_scanner.hpp"

// POSIX leaves this declaration to the program. start_copy passes it on so that children get the
// test's environment.
extern char** environ;

namespace corvel::process_scanner {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path make_temp_dir(const std::string& prefix) {
  // mkdtemp fills in the X's inside this same string, which then becomes the returned path.
  std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

// Gives each test a temp folder and a list of the children it started. Copying a binary lets a
// test choose the path the kernel reports for the process, and so pose as a game in a chosen
// folder.
class LiveScan : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir("corvel-live"); }
  void TearDown() override {
    // SIGKILL cannot be ignored, so the blocking wait ends. Reaping matters too, as a zombie would
    // stay in the process list for later scans.
    for (pid_t pid : children_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    fs::remove_all(dir_);
  }

  // Copies `binary` to `rel` under the temp folder and starts it with `argv`.
  pid_t start_copy(const fs::path& binary, const fs::path& rel, std::vector<std::string> argv) {
    const fs::path target = dir_ / rel;
    fs::create_directories(target.parent_path());
    fs::copy_file(binary, target);
    fs::permissions(target, fs::perms::owner_all);
    // These pointers refer to the strings in argv, which must stay unchanged until the spawn call.
    // The list has to end with a null pointer.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    // The file to run and the first argument are independent, so a test can show a Windows path
    // for a Linux binary.
    EXPECT_EQ(::posix_spawn(&pid, target.c_str(), nullptr, nullptr, args.data(), environ), 0);
    children_.push_back(pid);
    return pid;
  }

  // Scans until a game with `id` shows up or a few seconds pass.
  std::vector<DetectedGame> scan_until(const std::string& id) {
    std::vector<DetectedGame> games;
    // 100 rounds with 50 ms pauses wait about five seconds. After that the last result is returned
    // without the game, so callers still have to check.
    for (int i = 0; i < 100; ++i) {
      games = get_running_games();
      for (const auto& g : games)
        if (g.id == id) return games;
      std::this_thread::sleep_for(50ms);
    }
    return games;
  }

  // Counting one id leaves room for other games in the result and still exposes a duplicate.
  static size_t count(const std::vector<DetectedGame>& games, const std::string& id) {
    return std::count_if(games.begin(), games.end(), [&](auto& g) { return g.id == id; });
  }

  fs::path dir_;
  std::vector<pid_t> children_;
};

constexpr const char* kQfx = "1900000000000000001";
constexpr const char* kQuux = "1900000000000000002";
constexpr const char* kLauncher = "1900000000000000003";

TEST_F(LiveScan, GameInASteamLibraryIsReportedOnceDespiteItsThreads) {
  const fs::path rel = "SteamLibrary/steamapps/common/QFX Arena/qfx";
  const pid_t pid = start_copy(CORVEL_THREAD_HELPER, rel, {"qfx"});
  // A second process of the same app from another folder must not add a second game.
  start_copy(CORVEL_THREAD_HELPER, "SteamLibrary/steamapps/common/QFX Arena/bin/qfx", {"qfx"});

  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  // The task folder has one entry per thread, and five means the main thread plus four more.
  // Scanning sooner could miss the threads, and then the single result would say nothing about
  // them.
  for (int i = 0; i < 200 && std::distance(fs::directory_iterator(tasks), {}) < 5; ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(std::distance(fs::directory_iterator(tasks), {}), 5);

  const auto games = scan_until(kQfx);
  ASSERT_EQ(count(games, kQfx), 1u);
  const auto& g = *std::find_if(games.begin(), games.end(), [](auto& g) { return g.id == kQfx; });
  EXPECT_EQ(g.name, "QFX Arena");
  EXPECT_EQ(g.exe_name, "qfx");
  EXPECT_EQ(to_json(g).dump(),
            R"({"name":"QFX Arena","exe_name":"qfx","id":"1900000000000000001","icon":null,)"
            R"("cover":null,"steam_app_id":"4100"})");
}

TEST_F(LiveScan, ShortNameOutsideALibraryIsNotAGame) {
  // A three-letter name counts only with support from its path, and a tools folder gives none.
  start_copy(CORVEL_THREAD_HELPER, "tools/qfx", {"qfx"});
  // A second, matching process shows the scan has seen the first.
  start_copy(CORVEL_THREAD_HELPER, "steamapps/common/QFX/qfx", {"qfx"});
  auto games = scan_until(kQfx);
  ASSERT_EQ(count(games, kQfx), 1u);
  ::kill(children_.back(), SIGKILL);
  ::waitpid(children_.back(), nullptr, 0);
  // The pid is already reaped and may be reused, so TearDown must not signal it again.
  children_.pop_back();
  // Only the copy under tools still runs, so a hit here could come from nowhere else.
  EXPECT_EQ(count(get_running_games(), kQfx), 0u);
}

TEST_F(LiveScan, WindowsCommandLineIsMatchedAndAGenericNameIsNot) {
  start_copy("/bin/sleep", "bin/sleep", {"C:\\Games\\Quux Arena\\Bin\\Quux.EXE", "60"});
  // Even a library folder does not make a generic name such as launcher count.
  start_copy("/bin/sleep", "steamapps/common/Quux/launcher", {"launcher", "60"});
  const auto games = scan_until(kQuux);
  ASSERT_EQ(count(games, kQuux), 1u);
  EXPECT_EQ(count(games, kLauncher), 0u);
  const auto& g = *std::find_if(games.begin(), games.end(), [](auto& g) { return g.id == kQuux; });
  EXPECT_EQ(g.exe_name, "sleep");  // the kernel names it after the file it ran
  EXPECT_EQ(g.icon, "0123456789abcdef0123456789abcdef");
}

// A stub opener on PATH that records its arguments.
class SteamLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("corvel-open");
    log_ = dir_ / "log";
    const fs::path stub = dir_ / "bin" / "xdg-open";
    fs::create_directories(stub.parent_path());
    // The script writes each argument in brackets and ends each run with a line break, so a split
    // or extra argument would be visible. It needs only shell built-ins, because PATH will hold
    // nothing but the stub's folder.
    std::ofstream(stub) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '"
                        << log_.string() << "'\necho >> '" << log_.string() << "'\n";
    fs::permissions(stub, fs::perms::owner_all);
    // Copied into a string first, as setenv may invalidate the pointer from getenv.
    old_path_ = std::getenv("PATH");
    ::setenv("PATH", (dir_ / "bin").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }

  std::string wait_for_lines(size_t n) {
    std::string text;
    // The opener may still be running when the launch call returns, so the log is read again every
    // 25 ms for about five seconds. A missing log reads as empty text.
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(log_);
      text.assign(std::istreambuf_iterator<char>(in), {});
      if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= n) break;
      std::this_thread::sleep_for(25ms);
    }
    return text;
  }

  fs::path dir_, log_;
  std::string old_path_;
};

TEST_F(SteamLaunch, OpensTheSteamLinkAndRefusesMalformedIds) {
  // Only plain ASCII digits pass. Eleven digits are too many here, while ten are accepted below.
  for (const char* bad : {"", "12345678901", " 12345", "+12345", "-1", "12345\t", "12a45",
                          "\xEF\xBC\x91\xEF\xBC\x92"}) {
    SCOPED_TRACE(bad);
    const auto r = launch_steam_app(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "invalid steam app id");
  }
  ASSERT_TRUE(launch_steam_app("12345"));
  // The exact text also shows that the refused ids left no line in the log.
  EXPECT_EQ(wait_for_lines(1), "[steam://run/12345]\n");
  ASSERT_TRUE(launch_steam_app("0123456789"));
  EXPECT_EQ(wait_for_lines(2), "[steam://run/12345]\n[steam://run/0123456789]\n");
}

TEST_F(SteamLaunch, NoOpenerGivesTheOpenersError) {
  // PATH holds only this folder, so no other opener can be found.
  fs::remove(dir_ / "bin" / "xdg-open");
  const auto r = launch_steam_app("730");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
  EXPECT_NE(r.error(), "invalid steam app id");
}

}  // namespace
}  // namespace corvel::process_scanner
