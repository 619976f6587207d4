// Full scans (read /proc + match) and the one-time parse, with a database of full size.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>

#include "process_scanner/process_scanner.hpp"
#include "synthetic_db.hpp"

namespace corvel::bench {
namespace {

namespace fs = std::filesystem;
using process_scanner::Db;

// Built on first use and then shared, so the parsed database and the fake process trees come from
// the same text.
const SyntheticDb& synthetic() {
  static const SyntheticDb s = synthetic_db();
  return s;
}

// Parsed once for the process. The scan benchmarks fetch it before their timed loops, so parsing
// stays out of their figures.
const Db& full_db() {
  static const Db db = process_scanner::load_db(synthetic().text);
  return db;
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// caller goes on.
void write(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A line in the layout of /proc/<pid>/stat, with the name in parentheses after the pid. The fields
// after it are the same for each process and thread.
std::string stat_line(int pid, const std::string& comm) {
  return std::to_string(pid) + " (" + comm + ") S 1 1 1 0 -1 4194560 120 0 0 0 3 1 0 0 20 0 " +
         "5 0 1234 5000000 300 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
}

// A /proc-like tree of `count` processes with 5 tasks each: desktop programs, kernel threads,
// programs under a compatibility layer and a few games.
class FakeProc {
 public:
  explicit FakeProc(int count) {
    // The pid and the count in the name keep concurrent runs and different sizes apart. Leftovers
    // are removed first because create_symlink fails where a link already exists.
    root_ = fs::temp_directory_path() /
            ("corvel-bench-proc-" + std::to_string(::getpid()) + "-" + std::to_string(count));
    fs::remove_all(root_);
    const auto& s = synthetic();
    for (int i = 0; i < count; ++i) {
      // Steps of 10 leave room for the five task ids: process 3 has pid 1030 and tasks 1030 to
      // 1034, and the next pid is 1040.
      const int pid = 1000 + i * 10;
      std::string comm, cmdline;
      std::optional<std::string> exe;
      switch (i % 10) {
        case 0:
          // Kernel threads keep an empty command line and get no exe link.
          comm = "kworker/" + std::to_string(i % 8) + ":1";
          break;
        case 1:
        case 2: {
          const std::string& arg = s.win32_game_args[(i / 10) % s.win32_game_args.size()];
          // One process in 50 is a Windows game: i = 1, 51 and 101 take arguments 0, 5 and 10,
          // modulo the list size. The others of cases 1 and 2 are services.exe.
          const bool game = i % 50 == 1;
          comm = game ? arg.substr(arg.rfind('\\') + 1).substr(0, 15) : "services.exe";
          exe = "/usr/bin/wine64-preloader";
          cmdline = (game ? arg : std::string("C:\\windows\\system32\\services.exe")) + '\0';
          break;
        }
        case 3:
          // One process in 100 is a native game, so i = 3 and 103 take paths 0 and 1. The rest of
          // this case become desktop programs.
          if (i % 100 == 3) {
            exe = s.linux_game_paths[(i / 100) % s.linux_game_paths.size()];
            comm = exe->substr(exe->rfind('/') + 1).substr(0, 15);
            cmdline = *exe + '\0';
            break;
          }
          [[fallthrough]];
        default:
          comm = "prog-" + std::to_string(i);
          exe = "/usr/lib/desktop/prog-" + std::to_string(i);
          cmdline = *exe + '\0' + "--type=renderer" + '\0' + "--lang=en-US" + '\0';
      }
      const fs::path dir = root_ / std::to_string(pid);
      write(dir / "stat", stat_line(pid, comm));
      write(dir / "cmdline", cmdline);
      // The target need not exist; a dangling link still yields its path when read.
      if (exe) fs::create_symlink(*exe, dir / "exe");
      for (int t = 0; t < 5; ++t)
        write(dir / "task" / std::to_string(pid + t) / "stat",
              stat_line(pid + t, t == 0 ? comm : "worker-" + std::to_string(t)));
    }
  }
  ~FakeProc() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// The library may call a benchmark function several times while it settles the iteration count, so
// each tree is built once per size and kept. The static map removes the directories at normal
// exit.
const FakeProc& fake_proc(int count) {
  static std::map<int, std::unique_ptr<FakeProc>> trees;
  auto& t = trees[count];
  if (!t) t = std::make_unique<FakeProc>(count);
  return *t;
}

void BM_ParseDatabase(benchmark::State& state) {
  // Fetched before the loop, so generating the text is not timed.
  const std::string& text = synthetic().text;
  for (auto _ : state) {
    Db db = process_scanner::load_db(text);
    benchmark::DoNotOptimize(db);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["apps"] = static_cast<double>(full_db().apps.size());
}
BENCHMARK(BM_ParseDatabase)->Unit(benchmark::kMillisecond);

void BM_ScanFakeProc(benchmark::State& state) {
  const Db& db = full_db();
  const auto& proc = fake_proc(static_cast<int>(state.range(0)));
  size_t games = 0;
  for (auto _ : state) {
    // Reads the whole tree again in each iteration, so file access is part of the time.
    auto found = process_scanner::find_games(db, process_scanner::read_processes(proc.root()));
    games = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["games"] = static_cast<double>(games);
}
BENCHMARK(BM_ScanFakeProc)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_MatchOnly(benchmark::State& state) {
  const Db& db = full_db();
  // Read once outside the loop. The gap to BM_ScanFakeProc at the same size is the cost of reading
  // the tree.
  const auto processes =
      process_scanner::read_processes(fake_proc(static_cast<int>(state.range(0))).root());
  for (auto _ : state) {
    auto found = process_scanner::find_games(db, processes);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_MatchOnly)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_ScanRealProc(benchmark::State& state) {
  const Db& db = full_db();
  size_t entries = 0;
  for (auto _ : state) {
    auto processes = process_scanner::read_processes("/proc");
    // Processes plus thread names: 300 processes with 1200 names give 1500. The load depends on
    // the machine, so this counter is needed to compare runs.
    entries = processes.size();
    for (const auto& p : processes) entries += p.thread_names.size();
    auto found = process_scanner::find_games(db, processes);
    benchmark::DoNotOptimize(found);
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ScanRealProc)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvel::bench

BENCHMARK_MAIN();
