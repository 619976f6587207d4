#include "process_scanner/proc_reader.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <latch>
#include <thread>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace corvel::process_scanner {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool read_at(int dir, const char* name, std::string& out) {
  Fd fd(::openat(dir, name, O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  out.clear();
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out.append(buf, static_cast<size_t>(n));
    // Regular files and these /proc files only come up short at their end, which saves
    // the extra read per file that a scan of thousands of files would pay.
    if (static_cast<size_t>(n) < sizeof buf) return true;
  }
}

// The command name between the first '(' and the last ')' of a `stat` line (the name itself
// may hold parentheses).
struct Stat {
  std::string name;
  long threads = -1;  // -1 when the line does not say
};

// The command name between the first '(' and the last ')' of a `stat` line (the name itself
// may hold parentheses), and the thread count, the 18th field after it.
std::optional<Stat> read_stat(int dir, const char* stat_name) {
  std::string line;
  if (!read_at(dir, stat_name, line)) return std::nullopt;
  const auto open = line.find('(');
  const auto close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  Stat st{line.substr(open + 1, close - open - 1)};
  size_t pos = close + 1;
  for (int field = 0; field < 17 && pos != std::string::npos; ++field)
    pos = line.find(' ', pos + 1);
  if (pos != std::string::npos) {
    char* end = nullptr;
    const long n = std::strtol(line.c_str() + pos + 1, &end, 10);
    if (end != line.c_str() + pos + 1) st.threads = n;
  }
  return st;
}

std::optional<std::string> link_target(int dir, const char* name) {
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(dir, name, buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

std::vector<std::string> split_args(const std::string& raw) {
  std::vector<std::string> args;
  size_t start = 0;
  while (start < raw.size()) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.emplace_back(raw, start, end - start);
    start = end + 1;
  }
  return args;
}

bool all_digits(const char* s) {
  if (*s == '\0') return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// Names of the numeric entries of an open folder, read with getdents64 straight into a
// stack buffer (opendir would allocate and stat for each of the thousands of task folders).
std::vector<std::string> numeric_entries(int dir_fd) {
  std::vector<std::string> names;
  alignas(8) char buf[16384];
  for (;;) {
    const ssize_t n = ::getdents64(dir_fd, buf, sizeof buf);
    if (n <= 0) return names;
    for (ssize_t off = 0; off < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buf + off);
      if (all_digits(e->d_name)) names.emplace_back(e->d_name);
      off += e->d_reclen;
    }
  }
}

std::optional<ProcessEntry> read_process(int root, const std::string& pid) {
  Fd dir(::openat(root, pid.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return std::nullopt;
  auto stat = read_stat(dir.get(), "stat");
  if (!stat) return std::nullopt;

  ProcessEntry entry;
  entry.name = std::move(stat->name);
  entry.exe = link_target(dir.get(), "exe");
  std::string raw;
  if (read_at(dir.get(), "cmdline", raw)) entry.cmdline = split_args(raw);

  // Most processes (kernel threads among them) have one thread: no task folder to list.
  if (stat->threads == 1) return entry;
  if (Fd tasks(::openat(dir.get(), "task", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); tasks) {
    for (const auto& tid : numeric_entries(tasks.get())) {
      if (tid == pid) continue;
      const std::string name = tid + "/stat";
      if (auto thread = read_stat(tasks.get(), name.c_str()))
        entry.thread_names.push_back(std::move(thread->name));
    }
  }
  return entry;
}

unsigned pool_size() {
  return std::max(1u, std::thread::hardware_concurrency());
}

asio::thread_pool& reader_pool() {
  // Leaked on purpose: a scan may still be running when the process exits.
  static auto* pool = new asio::thread_pool(pool_size());
  return *pool;
}

}  // namespace

std::vector<ProcessEntry> read_processes(const std::filesystem::path& proc_root) {
  const Fd root_fd(::open(proc_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root_fd) return {};
  const int root = root_fd.get();
  const std::vector<std::string> pids = numeric_entries(root);
  std::vector<std::optional<ProcessEntry>> read(pids.size());

  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < pids.size();)
      read[i] = read_process(root, pids[i]);
  };
  // The calling thread takes part, so a scan moves on even while the pool is busy.
  const unsigned helpers = static_cast<unsigned>(std::min<size_t>(pool_size(), pids.size() / 16));
  std::latch finished(helpers);
  for (unsigned h = 0; h < helpers; ++h)
    asio::post(reader_pool(), [&] {
      work();
      finished.count_down();
    });
  work();
  finished.wait();

  std::vector<ProcessEntry> out;
  out.reserve(pids.size());
  for (auto& p : read)
    if (p) out.push_back(std::move(*p));
  return out;
}

}  // namespace corvel::process_scanner
