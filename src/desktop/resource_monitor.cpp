/*
 * Measures CPU, memory and network use by comparing counters under the proc root between two
 * refreshes. The constructor takes the first reading, and each sample refreshes again, turns the
 * differences into rates and keeps the new counters as the next baseline. CPU and memory cover one
 * process and its direct children, while network figures cover all listed interfaces. The state
 * changes on every sample, so callers share one monitor behind the lock of MonitorCell.
 */
#include "desktop/resource_monitor.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace corvel {
namespace fs = std::filesystem;

nlohmann::ordered_json to_json(const ResourceStats& s) {
  nlohmann::ordered_json j;
  // The shortest text of the 32-bit value (0.3, not 0.30000001192092896).
  char buf[32];
  auto end = std::to_chars(buf, buf + sizeof buf, s.cpu_percent).ptr;
  // Converting the short text back to a double keeps the JSON member a number, not a string.
  j["cpu_percent"] = std::strtod(std::string(buf, end).c_str(), nullptr);
  j["app_memory_mb"] = s.app_memory_mb;
  j["net_rx_kbps"] = s.net_rx_kbps;
  j["net_tx_kbps"] = s.net_tx_kbps;
  return j;
}

namespace {

bool read_text(const fs::path& p, std::string& out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

// Reads leading digits only; text without any, or a number too large for 64 bits, gives 0.
std::uint64_t to_u64(std::string_view s) {
  std::uint64_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\n') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Counts lines such as cpu0 and cpu1 but not the total line, which has no digit after cpu. The
// minimum of 1 keeps the division in sample valid when the file can't be read.
unsigned count_processors(const fs::path& root) {
  std::string text;
  unsigned n = 0;
  if (read_text(root / "stat", text)) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.size() > 3 && line.starts_with("cpu") && line[3] >= '0' && line[3] <= '9') ++n;
  }
  return std::max(n, 1u);
}

const double kTicks = static_cast<double>(std::max(1L, ::sysconf(_SC_CLK_TCK)));
const std::uint64_t kPage = static_cast<std::uint64_t>(std::max(1L, ::sysconf(_SC_PAGESIZE)));

}  // namespace

Monitor::Monitor(fs::path proc_root, pid_t self, Clock::time_point now)
    : root_(std::move(proc_root)), self_(self) {
  processors_ = count_processors(root_);
  refresh_processes(now);
  refresh_network();
}

void Monitor::refresh_processes(Clock::time_point now) {
  // Zero on the first refresh, which leaves every cpu at 0 because there is no interval to divide
  // by.
  const double since = procs_at_ ? std::chrono::duration<double>(now - *procs_at_).count() : 0.0;
  std::map<pid_t, Proc> next;
  std::error_code ec;
  for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::string stat;
    if (!read_text(it->path() / "stat", stat)) continue;  // ended meanwhile
    // The command name may hold spaces and parentheses: the fields follow the last ')'.
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    auto f = words(std::string_view(stat).substr(close + 1));
    // f[0] is field 3 (state): ppid is field 4, utime 14, stime 15, rss 24.
    if (f.size() < 22) continue;
    const pid_t pid = static_cast<pid_t>(to_u64(name));
    Proc p;
    p.ppid = static_cast<pid_t>(to_u64(f[1]));
    p.ticks = to_u64(f[11]) + to_u64(f[12]);
    p.rss_bytes = to_u64(f[21]) * kPage;
    // A pid seen before with fewer ticks now must be a different process, so it starts at 0.
    // Otherwise 50 new ticks in 2 seconds at 100 ticks per second give 50 / 100 / 2 * 100 = 25
    // percent.
    if (auto old = procs_.find(pid);
        old != procs_.end() && since > 0 && p.ticks >= old->second.ticks)
      p.cpu = static_cast<double>(p.ticks - old->second.ticks) / kTicks / since * 100.0;
    next.emplace(pid, p);
  }
  // Replacing the whole map drops processes that have ended.
  procs_ = std::move(next);
  procs_at_ = now;
}

std::pair<std::uint64_t, std::uint64_t> Monitor::refresh_network() {
  std::string text;
  std::uint64_t rx = 0, tx = 0;
  std::map<std::string, Counters> next;
  if (read_text(root_ / "net" / "dev", text)) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      auto colon = line.find(':');
      if (colon == std::string::npos) continue;  // the two header lines
      auto name = words(std::string_view(line).substr(0, colon));
      auto f = words(std::string_view(line).substr(colon + 1));
      if (name.size() != 1 || f.size() < 9) continue;
      // Of the values after the colon, the first is bytes received and the ninth bytes sent, hence
      // the check for nine.
      Counters c{to_u64(f[0]), to_u64(f[8])};
      if (auto old = net_.find(std::string(name[0])); old != net_.end()) {
        // A counter that went down (reset) contributes nothing.
        rx += c.rx >= old->second.rx ? c.rx - old->second.rx : 0;
        tx += c.tx >= old->second.tx ? c.tx - old->second.tx : 0;
      }
      // An interface seen for the first time only sets its baseline, so its past traffic is not
      // counted as new.
      next.emplace(std::string(name[0]), c);
    }
  }
  net_ = std::move(next);
  return {rx, tx};
}

ResourceStats Monitor::sample(Clock::time_point now) {
  refresh_processes(now);
  auto [rx, tx] = refresh_network();
  double elapsed = 1.0;
  // The floor of one millisecond avoids dividing by zero when two samples share an instant. The
  // first sample has no predecessor and uses one second.
  if (previous_) elapsed = std::max(0.001, std::chrono::duration<double>(now - *previous_).count());
  previous_ = now;

  ResourceStats s;
  s.net_rx_kbps = static_cast<double>(rx) / elapsed / 1024.0;
  s.net_tx_kbps = static_cast<double>(tx) / elapsed / 1024.0;
  std::uint64_t bytes = 0;
  double cpu = 0;
  if (self_ > 0) {
    if (auto own = procs_.find(self_); own != procs_.end()) {
      bytes = own->second.rss_bytes;
      cpu = own->second.cpu;
    }
    // Only direct children are added; grandchildren are left out.
    for (const auto& [pid, p] : procs_)
      if (p.ppid == self_ && pid != self_) {
        bytes += p.rss_bytes;
        cpu += p.cpu;
      }
  }
  // Whole mebibytes, rounded down: 157810688 bytes, which is 150.5 MiB, gives 150.
  s.app_memory_mb = bytes >> 20;
  // Scales to the whole machine: 100 percent of one processor out of four is reported as 25.
  s.cpu_percent = static_cast<float>(cpu / processors_);
  return s;
}

std::expected<ResourceStats, std::string> get_resource_stats() {
  // Built on the first call and kept, since rates need the counters of the call before.
  static MonitorCell MONITOR("/proc", ::getpid());
  return MONITOR.sample();
}

}  // namespace corvel
