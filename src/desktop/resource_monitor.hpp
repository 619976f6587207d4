#pragma once
// CPU and memory of this process and its direct children, and the machine's network rates,
// read from /proc.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace corvel {

struct ResourceStats {
  float cpu_percent = 0;
  std::uint64_t app_memory_mb = 0;
  double net_rx_kbps = 0;
  double net_tx_kbps = 0;
};

nlohmann::ordered_json to_json(const ResourceStats& s);

using Clock = std::chrono::steady_clock;

// The sampler state: the process list, the interface counters and the previous instant.
class Monitor {
 public:
  explicit Monitor(std::filesystem::path proc_root, pid_t self, Clock::time_point now);
  ResourceStats sample(Clock::time_point now);
  unsigned processors() const { return processors_; }

 private:
  struct Proc {
    pid_t ppid = 0;
    std::uint64_t rss_bytes = 0;
    std::uint64_t ticks = 0;
    double cpu = 0;  // percent of one processor since the previous refresh
  };
  struct Counters {
    std::uint64_t rx = 0, tx = 0;
  };
  void refresh_processes(Clock::time_point now);
  // Bytes received and sent since the previous refresh, over all interfaces.
  std::pair<std::uint64_t, std::uint64_t> refresh_network();

  std::filesystem::path root_;
  pid_t self_;
  unsigned processors_ = 1;
  std::map<pid_t, Proc> procs_;
  std::optional<Clock::time_point> procs_at_;
  std::map<std::string, Counters> net_;
  std::optional<Clock::time_point> previous_;
};

// A mutex-guarded sampler that turns poisoned once a sample throws. The clock is read under
// the lock, with the counters: a call that waited for another measures from that one's sample.
class MonitorCell {
 public:
  using ClockFn = std::function<Clock::time_point()>;

  MonitorCell(std::filesystem::path proc_root, pid_t self, ClockFn clock = &Clock::now)
      : root_(std::move(proc_root)), self_(self), clock_(std::move(clock)) {}

  std::expected<ResourceStats, std::string> sample() {
    return locked([](Monitor& m, Clock::time_point now) { return m.sample(now); });
  }

  // Runs fn(sampler, now) under the lock; the sampler is made on first use.
  template <class F>
  std::expected<ResourceStats, std::string> locked(F&& fn) {
    std::lock_guard lock(mutex_);
    if (poisoned_) return std::unexpected(std::string(kPoisoned));
    try {
      const Clock::time_point now = clock_();
      if (!monitor_) monitor_.emplace(root_, self_, now);
      return fn(*monitor_, now);
    } catch (const std::exception& e) {
      poisoned_ = true;
      return std::unexpected(std::string(e.what()));
    } catch (...) {
      poisoned_ = true;
      return std::unexpected(std::string(kPoisoned));
    }
  }

  static constexpr std::string_view kPoisoned = "poisoned lock: another task failed inside";

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  std::optional<Monitor> monitor_;
  std::filesystem::path root_;
  pid_t self_;
  ClockFn clock_;
};

// The process-wide sampler over /proc, held for a whole sample.
std::expected<ResourceStats, std::string> get_resource_stats();

}  // namespace corvel
