/*
 * Runs one thread per event loop and hands the loops out in turn.
 */
#include "integrations/io_threads.hpp"

#include <algorithm>

namespace corvel::integrations {

IoThreads::IoThreads(std::size_t count) {
  if (count == 0) count = 1;
  for (std::size_t i = 0; i < count; ++i) loops_.push_back(std::make_unique<Loop>());
  for (auto& loop : loops_) threads_.emplace_back([io = &loop->io] { io->run(); });
}

IoThreads::~IoThreads() {
  // Each loop is stopped before the joins, which would otherwise wait for run() forever.
  for (auto& loop : loops_) {
    loop->guard.reset();
    loop->io.stop();
  }
  for (auto& t : threads_) t.join();
}

std::size_t IoThreads::default_count() {
  // Sixteen hardware threads give 4; an unknown count, reported as 0, gives 1.
  return std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
}

asio::any_io_executor IoThreads::next() {
  const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed) % loops_.size();
  return loops_[i]->io.get_executor();
}

}  // namespace corvel::integrations
