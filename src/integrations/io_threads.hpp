#pragma once
// Threads that each run their own event loop. A handler runs on the thread whose loop saw its
// operation complete, so short, frequent work (a request on a kept-alive connection) costs no
// hand-over between threads, and what runs on one loop never runs concurrently.
#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

namespace corvel::integrations {

class IoThreads {
 public:
  explicit IoThreads(std::size_t count);
  // Stops the loops; what is still waiting on them is dropped.
  ~IoThreads();
  IoThreads(const IoThreads&) = delete;
  IoThreads& operator=(const IoThreads&) = delete;

  // The loops in turn.
  asio::any_io_executor next();

  // As many loops as a flood from a few senders keeps busy, leaving cores to the pages.
  static std::size_t default_count();

 private:
  struct Loop {
    asio::io_context io{1};
    asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
  };
  std::vector<std::unique_ptr<Loop>> loops_;
  std::vector<std::thread> threads_;
  std::atomic<std::size_t> next_{0};
};

}  // namespace corvel::integrations
