/*
 * Checks read_processes on a made-up process tree and on the real /proc. The fixture writes the
 * stat, cmdline, exe and task entries that the reader takes in, so a test can shape a process
 * without starting it. Results are then compared directly or passed on to find_games. Their order
 * is not relied on, so tests look entries up by name, sort them or count them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <thread>

#include "process_scanner/proc_reader.hpp"
#include "process_scanner/process_scanner.hpp"

namespace corvel::process_scanner {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A /proc-like tree in a temp folder.
class FakeProc : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and the test name keep parallel runs apart. Clearing the folder first removes what
    // an aborted run with the same pid may have left.
    root_ = fs::temp_directory_path() /
            ("corvel-fakeproc-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    // The unnamed stream closes here, so the reader sees complete files. A string_view also
    // carries the zero bytes that command lines contain.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string stat_line(int pid, std::string_view comm) {
    // This line stops before the thread count. The reader still lists the task folder for such a
    // process.
    return std::to_string(pid) + " (" + std::string(comm) + ") S 1 1 1 0 -1 4194560 0 0\n";
  }

  // A process with its main thread and `threads` further ones under task/.
  void add(int pid, std::string_view comm, std::optional<std::string> exe, std::string_view cmdline,
           const std::vector<std::pair<int, std::string>>& threads = {}) {
    const fs::path dir = root_ / std::to_string(pid);
    write(dir / "stat", stat_line(pid, comm));
    write(dir / "cmdline", cmdline);
    // The target need not exist, since only the link's text matters. Without a value there is no
    // link, as with a kernel thread.
    if (exe) fs::create_symlink(*exe, dir / "exe");
    // The kernel lists the main thread here too, and the reader has to leave it out of
    // thread_names.
    write(dir / "task" / std::to_string(pid) / "stat", stat_line(pid, comm));
    for (const auto& [tid, name] : threads)
      write(dir / "task" / std::to_string(tid) / "stat", stat_line(tid, name));
  }

  std::map<std::string, ProcessEntry> read_by_name() const {
    std::map<std::string, ProcessEntry> out;
    // The key is copied before the entry is moved, because a pair builds its first member first. A
    // second process with the same name would be dropped, so names must differ within a test.
    for (auto& p : read_processes(root_)) out.emplace(p.name, std::move(p));
    return out;
  }

  fs::path root_;
};

TEST_F(FakeProc, ReadsNamesExeLinksCommandLinesAndThreads) {
  // The name contains brackets itself, so it ends at the last closing one in the stat line. The s
  // suffix keeps the zero bytes: two in a row give an empty argument, and the final one ends
  // "last" without starting another.
  add(10, "wine (main)", "/usr/bin/wine64-preloader", "C:\\Games\\Quux.exe\0-flag\0\0last\0"s,
      {{11, "render"}, {12, "audio"}});
  add(20, "kworker/0:1", std::nullopt, "");
  // Without a zero byte the whole title counts as one argument, spaces included.
  add(30, "setproctitle", "/usr/bin/x", "title with spaces");
  fs::create_directories(root_ / "self");
  write(root_ / "uptime", "1.0 2.0\n");
  fs::create_directories(root_ / "40");  // vanished: no stat

  auto ps = read_by_name();
  // self and uptime are not numbers and 40 has no stat file, which leaves 10, 20 and 30.
  ASSERT_EQ(ps.size(), 3u);

  const auto& wine = ps.at("wine (main)");
  EXPECT_EQ(wine.exe, "/usr/bin/wine64-preloader");
  EXPECT_EQ(wine.cmdline, (std::vector<std::string>{"C:\\Games\\Quux.exe", "-flag", "", "last"}));
  auto threads = wine.thread_names;
  // A directory listing has no fixed order, so the names are sorted before comparing.
  std::sort(threads.begin(), threads.end());
  EXPECT_EQ(threads, (std::vector<std::string>{"audio", "render"}));

  const auto& kernel = ps.at("kworker/0:1");
  EXPECT_EQ(kernel.exe, std::nullopt);
  EXPECT_TRUE(kernel.cmdline.empty());
  EXPECT_TRUE(kernel.thread_names.empty());

  EXPECT_EQ(ps.at("setproctitle").cmdline, std::vector<std::string>{"title with spaces"});
}

TEST_F(FakeProc, AProcessThatCountsOneThreadHasNoTaskListing) {
  // The extra thread does exist on disk, so its absence from the result shows that the count of 1
  // was believed.
  add(10, "single", "/bin/single", "single", {{11, "stale"}});
  add(20, "multi", "/bin/multi", "multi", {{21, "render"}});
  // The full stat lines the kernel writes, thread count 1 and 2.
  write(root_ / "10" / "stat",
        "10 (single) S 1 10 10 0 -1 4194304 100 0 0 0 1 0 0 0 20 0 1 0 5 1000 50\n");
  // The thread count is the 20th field, 2 here and 1 above. Writing the file again replaces the
  // short line from add.
  write(root_ / "20" / "stat",
        "20 (multi) S 1 20 20 0 -1 4194304 100 0 0 0 1 0 0 0 20 0 2 0 5 1000 50\n");
  auto ps = read_by_name();
  EXPECT_TRUE(ps.at("single").thread_names.empty());
  EXPECT_EQ(ps.at("multi").thread_names, std::vector<std::string>{"render"});
}

TEST(RealProc, ThisProcessIsListedWithItsThreads) {
  // Keeps two extra threads alive during both reads. It is declared before the threads so that it
  // outlives them.
  std::latch done(1);
  std::vector<std::jthread> threads;
  for (int i = 0; i < 2; ++i) threads.emplace_back([&] { done.wait(); });
  read_processes("/proc");  // starts the reader's own pool threads
  const auto ps = read_processes("/proc");
  // This must come before the assertions: a failed ASSERT returns early, and joining threads that
  // still wait would hang.
  done.count_down();

  std::string comm;
  std::ifstream("/proc/self/comm") >> comm;
  const auto exe = fs::read_symlink("/proc/self/exe").string();
  const auto me = std::find_if(ps.begin(), ps.end(), [&](auto& p) {
    return p.exe == exe && p.name == comm && !p.cmdline.empty();
  });
  ASSERT_NE(me, ps.end());
  // The reader's own pool may grow between the two reads: count only what must be there.
  EXPECT_GE(static_cast<long>(me->thread_names.size()), 2);
  EXPECT_EQ(me->thread_names.at(0), comm);  // threads inherit the process's name
}

TEST_F(FakeProc, ManyProcessesAreAllRead) {
  // The pids 100 to 399 make 300 processes.
  for (int pid = 100; pid < 400; ++pid) add(pid, "p" + std::to_string(pid), "/bin/p", "p");
  EXPECT_EQ(read_processes(root_).size(), 300u);
}

TEST_F(FakeProc, MissingRootGivesNoProcesses) {
  // An absent folder counts as an empty list, not as an error.
  EXPECT_TRUE(read_processes(root_ / "absent").empty());
}

TEST_F(FakeProc, ScanMatchesThreadsOnceAndKeepsTheFirstName) {
  const Db db = load_db(R"({"apps": {
      "1000000000000000001": {"n": "Quux Arena", "i": null, "c": null, "s": "4200"},
      "1000000000000000002": {"n": "Native Zapper", "i": null, "c": null, "s": null}},
    "exe": {"win32": {"quux.exe": [["quux arena/bin/quux.exe", "1000000000000000001"]]},
            "linux": {"zapper": [["zapper", "1000000000000000002"]]}}})");
  // The only entry for quux.exe is a path pattern, and the first argument satisfies it.
  add(10, "Quux.exe", "/usr/bin/wine64-preloader", "C:\\Quux Arena\\Bin\\Quux.exe\0"s,
      {{11, "quux-render"}, {12, "wine_sechost"}});
  add(20, "bash", "/usr/bin/bash", "bash\0"s);
  add(30, "zapper", "/opt/zapper/zapper", "./zapper\0"s, {{31, "zapper-gl"}});
  // A second process of the same program, which must not produce a third game.
  add(40, "zapper", "/opt/zapper/zapper", "./zapper\0"s);

  auto games = find_games(db, read_processes(root_));
  ASSERT_EQ(games.size(), 2u);
  // The order of games follows the order of the processes, which the reader does not fix.
  std::sort(games.begin(), games.end(), [](auto& a, auto& b) { return a.id < b.id; });
  EXPECT_EQ(games[0].name, "Quux Arena");
  EXPECT_EQ(games[0].exe_name, "Quux.exe");
  EXPECT_EQ(games[0].steam_app_id, "4200");
  EXPECT_EQ(games[1].exe_name, "zapper");
}

}  // namespace
}  // namespace corvel::process_scanner
