#include "shell/runtime.hpp"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>

namespace shell {
namespace {

// The first user is often the main thread in the middle of start-up: it starts one thread,
// and that thread starts the others.
struct Runtime {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
  std::vector<std::thread> workers;  // written by `first` only, before it runs tasks
  std::thread first;

  Runtime() {
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    first = std::thread([this, n] {
      for (unsigned i = 1; i < n; ++i) workers.emplace_back([this] { io.run(); });
      io.run();
    });
  }
  ~Runtime() {
    guard.reset();
    io.stop();
    first.join();
    for (auto& t : workers) t.join();
  }
};

}  // namespace

asio::io_context& runtime() {
  // Leaked on purpose: tasks may still be running when the process exits.
  static Runtime* rt = new Runtime();
  return rt->io;
}

asio::thread_pool& blocking_pool() {
  // Leaked like the runtime; its first thread brings the others in, as the runtime's does.
  static asio::thread_pool* pool = [] {
    auto* p = new asio::thread_pool(1);
    const unsigned n = std::max(4u, std::thread::hardware_concurrency());
    asio::post(*p, [p, n] {
      for (unsigned i = 1; i < n; ++i) std::thread([p] { p->attach(); }).detach();
    });
    return p;
  }();
  return *pool;
}

}  // namespace shell
