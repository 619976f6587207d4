#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>
#include <vector>

#include "desktop/resource_monitor.hpp"

namespace corvel {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A /proc-shaped tree in a temp folder.
class FakeProc {
 public:
  FakeProc()
      : root_(fs::temp_directory_path() /
              ("corvel-proc-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "net");
    std::ofstream(root_ / "stat")
        << "cpu  1 2 3\ncpu0 1 2 3\ncpu1 1 2 3\ncpu2 1 2 3\ncpu3 1 2 3\nintr 0\n";
    net({});
  }
  ~FakeProc() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

  // utime ticks, rss pages.
  void proc(int pid, int ppid, std::uint64_t utime, std::uint64_t rss_pages,
            const std::string& comm = "x") {
    fs::create_directories(root_ / std::to_string(pid));
    std::ofstream f(root_ / std::to_string(pid) / "stat");
    f << pid << " (" << comm << ") S " << ppid << " 0 0 0 0 0 0 0 0 0 " << utime
      << " 0 0 0 20 0 1 0 0 0 " << rss_pages << " 0 0\n";
  }
  void gone(int pid) { fs::remove_all(root_ / std::to_string(pid)); }
  void net(std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> ifs) {
    std::ofstream f(root_ / "net" / "dev");
    f << "Inter-|   Receive                                                |  Transmit\n"
         " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets\n";
    for (auto& [name, rx, tx] : ifs)
      f << "  " << name << ": " << rx << " 1 0 0 0 0 0 0 " << tx << " 1 0 0 0 0 0 0\n";
  }

 private:
  static inline std::atomic<int> counter_{0};
  fs::path root_;
};

const std::uint64_t kPage = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
const double kTicks = static_cast<double>(::sysconf(_SC_CLK_TCK));

TEST(ResourceMonitor, KeysInOrder) {
  ResourceStats s{1.5f, 2, 3.25, 4.5};
  EXPECT_EQ(to_json(s).dump(),
            R"({"cpu_percent":1.5,"app_memory_mb":2,"net_rx_kbps":3.25,"net_tx_kbps":4.5})");
  // A 32-bit figure is written as its own shortest text, not widened digits.
  EXPECT_EQ(to_json(ResourceStats{0.3f, 0, 0, 0})["cpu_percent"].dump(), "0.3");
}

TEST(ResourceMonitor, SumsOwnProcessAndDirectChildrenOnly) {
  FakeProc p;
  const auto mib = (1u << 20) / kPage;
  p.proc(100, 1, 0, 10 * mib, "corvel (main)");  // a name with a space and parentheses
  p.proc(101, 100, 0, 5 * mib);
  p.proc(102, 101, 0, 1000 * mib);  // grandchild: not counted
  p.proc(103, 1, 0, 1000 * mib);    // unrelated
  const auto t0 = Clock::now();
  Monitor m(p.root(), 100, t0);
  EXPECT_EQ(m.processors(), 4u);
  auto first = m.sample(t0);
  EXPECT_EQ(first.app_memory_mb, 15u);
  EXPECT_FLOAT_EQ(first.cpu_percent, 0.0f);

  // One second later: the main process used a whole processor, the child half of one.
  p.proc(100, 1, static_cast<std::uint64_t>(kTicks), 10 * mib, "corvel (main)");
  p.proc(101, 100, static_cast<std::uint64_t>(kTicks / 2), 5 * mib);
  p.proc(102, 101, static_cast<std::uint64_t>(kTicks * 3), 1000 * mib);
  auto second = m.sample(t0 + 1s);
  EXPECT_NEAR(second.cpu_percent, 150.0 / 4, 0.01);

  // An ended child drops out.
  p.gone(101);
  EXPECT_EQ(m.sample(t0 + 2s).app_memory_mb, 10u);
}

TEST(ResourceMonitor, MissingOwnProcessStillCountsChildren) {
  FakeProc p;
  p.proc(201, 200, 0, (3u << 20) / kPage);
  Monitor m(p.root(), 200, Clock::now());
  EXPECT_EQ(m.sample(Clock::now()).app_memory_mb, 3u);
}

TEST(ResourceMonitor, NetworkRatesElapsedFloorAndCounterReset) {
  FakeProc p;
  p.net({{"lo", 1000, 1000}, {"eth0", 5000, 5000}});
  const auto t0 = Clock::now();
  Monitor m(p.root(), 1, t0);
  auto first = m.sample(t0);  // elapsed taken as 1 s, no traffic since the set-up refresh
  EXPECT_EQ(first.net_rx_kbps, 0.0);

  p.net({{"lo", 1000 + 2048, 1000}, {"eth0", 5000 + 2048, 5000 + 1024}});
  auto second = m.sample(t0 + 2s);
  EXPECT_DOUBLE_EQ(second.net_rx_kbps, 4096.0 / 2 / 1024);
  EXPECT_DOUBLE_EQ(second.net_tx_kbps, 1024.0 / 2 / 1024);

  // 0.2 ms later: the interval is floored at 1 ms; eth0's counters were reset and add nothing.
  p.net({{"lo", 1000 + 2048 + 1024, 1000}, {"eth0", 10, 10}, {"wlan0", 99999, 99999}});
  auto third = m.sample(t0 + 2s + 200us);
  EXPECT_DOUBLE_EQ(third.net_rx_kbps, 1024.0 / 0.001 / 1024);
  EXPECT_DOUBLE_EQ(third.net_tx_kbps, 0.0);
}

TEST(ResourceMonitor, PoisonedAfterAFailedSample) {
  FakeProc p;
  MonitorCell cell(p.root(), 1);
  EXPECT_TRUE(cell.sample());
  auto failed = cell.locked(
      [](Monitor&, Clock::time_point) -> ResourceStats { throw std::runtime_error("boom"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "boom");
  auto later = cell.sample();
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error(), "poisoned lock: another task failed inside");
}

// Calls that overlap run one after another, and each one's figures cover the time since the
// sample before it: CPU stays a share of the machine and the rates follow the real interval.
TEST(ResourceMonitor, OverlappingCallsMeasureFromTheSampleBefore) {
  FakeProc p;  // four processors
  p.proc(300, 1, 0, 1);
  constexpr int kCalls = 8;
  std::uint64_t ticks = 0, rx = 0, tx = 0;
  std::vector<Clock::time_point> at;  // touched only under the cell's lock
  thread_local std::size_t mine = 0;
  // Each clock read is one sample's: by then the process has used one more tick and the
  // interfaces have taken 8 KiB in and sent 2 KiB, and at least 10 ms have passed.
  MonitorCell cell(p.root(), 300, [&] {
    std::this_thread::sleep_for(10ms);
    p.proc(300, 1, ++ticks, 1);
    rx += 8192;
    tx += 2048;
    p.net({{"eth0", rx, tx}});
    mine = at.size();
    at.push_back(Clock::now());
    return at.back();
  });

  std::vector<ResourceStats> got(kCalls);
  std::latch start(kCalls);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCalls; ++i)
    threads.emplace_back([&] {
      start.arrive_and_wait();
      auto r = cell.sample();
      ASSERT_TRUE(r) << r.error();
      got[mine] = *r;
    });
  for (auto& t : threads) t.join();
  ASSERT_EQ(at.size(), static_cast<std::size_t>(kCalls));

  // The first call made the sampler at its own instant: nothing had moved since.
  EXPECT_EQ(got[0].cpu_percent, 0.0f);
  EXPECT_EQ(got[0].net_rx_kbps, 0.0);
  for (std::size_t i = 1; i < at.size(); ++i) {
    SCOPED_TRACE(i);
    const double dt = std::chrono::duration<double>(at[i] - at[i - 1]).count();
    ASSERT_GE(dt, 0.01);
    const double cpu = 1 / kTicks / dt * 100 / 4;
    EXPECT_NEAR(got[i].cpu_percent, cpu, 1e-4 * cpu);
    EXPECT_LE(got[i].cpu_percent, 100.0f);
    EXPECT_NEAR(got[i].net_rx_kbps, 8192 / dt / 1024, 1e-9);
    EXPECT_NEAR(got[i].net_tx_kbps, 2048 / dt / 1024, 1e-9);
  }
}

TEST(ResourceMonitor, ConcurrentCallsOnTheRealProcAllAnswer) {
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      auto r = get_resource_stats();
      if (r && r->app_memory_mb > 0) ++ok;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 4);
}

}  // namespace
}  // namespace corvel
