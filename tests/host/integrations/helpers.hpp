#pragma once
// Temp trees, files and environment for the integrations tests.
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <asio/io_context.hpp>

#include "integrations/integrations.hpp"

namespace corvel::integrations::testing {
namespace fs = std::filesystem;

inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_text(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline mode_t file_mode(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Every entry under `root` with its kind and content, to show a tree did not change.
inline std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const auto rel = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      out[rel] = "link:" + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      out[rel] = "dir";
    } else {
      out[rel] = "file:" + read_text(it->path());
    }
  }
  return out;
}

// A fresh folder, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "corvel-int-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Work posted here never runs: a receiver "started" on it opens no socket.
inline asio::io_context& idle_context() {
  static asio::io_context io;
  return io;
}

// A host whose configuration folder is `dir`; tasks go to `executor` (by default nowhere).
inline Host host_in(const fs::path& dir, Emitter emit = {},
                    asio::any_io_executor executor = idle_context().get_executor()) {
  Host host;
  host.config_dir = [dir]() -> std::expected<fs::path, std::string> { return dir; };
  host.emit = std::move(emit);
  host.executor = std::move(executor);
  return host;
}

// Stands in for the main thread: runs posted functions one after another on its own thread,
// once opened. Closed, it holds them, as a main loop busy elsewhere would.
class MainStandIn {
 public:
  explicit MainStandIn(bool open = true) : open_(open), thread_([this] { loop(); }) {}
  ~MainStandIn() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void post(std::function<void()> fn) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(fn));
      ++posts_;
    }
    cv_.notify_all();
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  std::size_t posts() {
    std::lock_guard lock(mutex_);
    return posts_;
  }
  std::function<void(std::function<void()>)> poster() {
    return [this](std::function<void()> fn) { post(std::move(fn)); };
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || (open_ && !jobs_.empty()); });
      if (stop_) return;
      auto fn = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      fn();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::size_t posts_ = 0;
  bool open_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace corvel::integrations::testing
