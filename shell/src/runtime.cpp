#include "shell/runtime.hpp"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>

namespace shell {
namespace {

struct Runtime {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
  std::vector<std::thread> workers;

  Runtime() {
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) workers.emplace_back([this] { io.run(); });
  }
  ~Runtime() {
    guard.reset();
    io.stop();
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
  static auto* pool = new asio::thread_pool(std::max(4u, std::thread::hardware_concurrency()));
  return *pool;
}

}  // namespace shell
