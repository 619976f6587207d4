#include "integrations/delivery_queue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <deque>
#include <map>

#include "helpers.hpp"

namespace corvel::integrations::gsi {
namespace {
using namespace testing;
using namespace std::chrono_literals;

template <class Done>
bool wait_for(Done done, std::chrono::milliseconds limit = 10s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Several producers post more than the bound into a slow delivery held shut at first.
TEST(DeliveryQueue, ProducersWaitAtTheBoundAndEveryReportArrivesOnceInOrder) {
  constexpr std::size_t kBound = 16;
  constexpr int kProducers = 3;
  constexpr int kEach = 60;

  std::mutex mutex;
  std::vector<std::string> delivered;
  std::size_t most_waiting = 0;
  std::size_t batches = 0;
  MainStandIn main(false);
  std::shared_ptr<DeliveryQueue> queue;
  queue = DeliveryQueue::create(kBound, main.poster(), [&](std::vector<std::string>& batch,
                                                           DeliveryQueue::Done done) {
    std::lock_guard lock(mutex);
    most_waiting = std::max(most_waiting, queue->size());
    ++batches;
    for (auto& r : batch) {
      std::this_thread::sleep_for(200us);  // a page that is slow to take events
      delivered.push_back(std::move(r));
    }
    done();
  });

  asio::io_context io;
  auto guard = asio::make_work_guard(io);
  std::atomic<int> pushed = 0;
  std::atomic<int> finished = 0;
  for (int p = 0; p < kProducers; ++p) {
    asio::co_spawn(
        io,
        [&, p]() -> asio::awaitable<void> {
          for (int i = 0; i < kEach; ++i) {
            std::string report = std::to_string(p) + ":" + std::to_string(i);
            while (!queue->try_push(report)) co_await queue->async_wait_room(asio::use_awaitable);
            ++pushed;
          }
          ++finished;
        },
        asio::detached);
  }
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i) workers.emplace_back([&] { io.run(); });

  // Shut: the producers stop at the bound and stay there.
  ASSERT_TRUE(wait_for([&] { return pushed == static_cast<int>(kBound); }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(pushed, static_cast<int>(kBound));
  EXPECT_EQ(queue->size(), kBound);

  main.open();
  ASSERT_TRUE(wait_for([&] { return finished == kProducers; }));
  ASSERT_TRUE(wait_for([&] {
    std::lock_guard lock(mutex);
    return delivered.size() == kProducers * kEach;
  }));
  // The last batch gives its room back just after handing its reports over.
  ASSERT_TRUE(wait_for([&] { return queue->size() == 0; }));
  guard.reset();
  for (auto& t : workers) t.join();

  std::lock_guard lock(mutex);
  EXPECT_LE(most_waiting, kBound);
  // Each producer's reports once and in its order.
  std::map<int, std::vector<int>> seen;
  for (const auto& r : delivered) {
    const auto colon = r.find(':');
    seen[std::stoi(r.substr(0, colon))].push_back(std::stoi(r.substr(colon + 1)));
  }
  std::vector<int> in_order(kEach);
  for (int i = 0; i < kEach; ++i) in_order[i] = i;
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(seen[p], in_order) << "producer " << p;
  // Delivered in batches: one posted run per batch, far fewer than the reports.
  EXPECT_EQ(main.posts(), batches);
  EXPECT_LT(batches, static_cast<std::size_t>(kProducers * kEach));
}

// The pages take a batch later than it is handed over (the web views queue the calls): the
// batch keeps its room until then, so the producers wait although nothing is queued here.
TEST(DeliveryQueue, ABatchKeepsItsRoomUntilThePagesHaveRunIt) {
  constexpr std::size_t kBound = 8;
  constexpr int kReports = 40;
  std::mutex mutex;
  std::vector<DeliveryQueue::Done> pending;
  std::vector<std::string> handed;
  MainStandIn main;
  auto queue = DeliveryQueue::create(kBound, main.poster(),
                                     [&](std::vector<std::string>& batch, DeliveryQueue::Done done) {
                                       std::lock_guard lock(mutex);
                                       for (auto& r : batch) handed.push_back(std::move(r));
                                       pending.push_back(std::move(done));
                                     });
  asio::io_context io;
  auto guard = asio::make_work_guard(io);
  std::atomic<int> pushed = 0;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        for (int i = 0; i < kReports; ++i) {
          std::string report = std::to_string(i);
          while (!queue->try_push(report)) co_await queue->async_wait_room(asio::use_awaitable);
          ++pushed;
        }
      },
      asio::detached);
  std::thread worker([&] { io.run(); });
  auto handed_count = [&] {
    std::lock_guard lock(mutex);
    return handed.size();
  };

  // A batch handed over, nothing run by the pages: the producer stays at the bound, though
  // only the rest of it still waits in the queue.
  ASSERT_TRUE(wait_for([&] { return pushed == static_cast<int>(kBound) && handed_count() > 0; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(pushed, static_cast<int>(kBound));
  EXPECT_EQ(queue->size(), kBound);

  // The pages run the batches one by one (a second call of a `done` changes nothing).
  while (pushed < kReports || queue->size() > 0) {
    std::vector<DeliveryQueue::Done> run;
    {
      std::lock_guard lock(mutex);
      run.swap(pending);
    }
    for (auto& done : run) {
      done();
      done();
    }
    EXPECT_LE(queue->size(), kBound);
    ASSERT_TRUE(wait_for([&] {
      std::lock_guard lock(mutex);
      return !pending.empty() || (pushed == kReports && queue->size() == 0);
    }));
  }
  guard.reset();
  worker.join();
  std::vector<std::string> in_order;
  for (int i = 0; i < kReports; ++i) in_order.push_back(std::to_string(i));
  std::lock_guard lock(mutex);
  EXPECT_EQ(handed, in_order);
}

// While one page call is out, a second goes beside it only when a full batch waits; a third
// waits for one of them to come back, and the pages get every report in order.
TEST(DeliveryQueue, ASecondCallGoesOutOnlyForAFullBatch) {
  constexpr std::size_t kFull = 256;
  std::mutex mutex;
  std::vector<std::size_t> sizes;
  std::vector<std::string> handed;
  std::deque<DeliveryQueue::Done> pending;
  MainStandIn main(false);
  auto queue = DeliveryQueue::create(4 * kFull, main.poster(),
                                     [&](std::vector<std::string>& batch, DeliveryQueue::Done done) {
                                       std::lock_guard lock(mutex);
                                       sizes.push_back(batch.size());
                                       for (auto& r : batch) handed.push_back(std::move(r));
                                       pending.push_back(std::move(done));
                                     });
  int next = 0;
  auto push = [&](int n) {
    for (int i = 0; i < n; ++i) {
      std::string report = std::to_string(next++);
      ASSERT_TRUE(queue->try_push(report));
    }
  };
  auto calls = [&] {
    std::lock_guard lock(mutex);
    return sizes;
  };
  auto finish_oldest = [&] {
    DeliveryQueue::Done done;
    {
      std::lock_guard lock(mutex);
      done = std::move(pending.front());
      pending.pop_front();
    }
    done();
  };
  using Sizes = std::vector<std::size_t>;

  // A few reports: one call; more arriving meanwhile wait for it.
  push(10);
  main.open();
  ASSERT_TRUE(wait_for([&] { return calls().size() == 1; }));
  push(kFull - 1);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls(), (Sizes{10}));

  // One more makes a full batch, which goes beside the first; a third call waits.
  push(kFull + 1);
  ASSERT_TRUE(wait_for([&] { return calls().size() == 2; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls(), (Sizes{10, kFull}));
  EXPECT_EQ(queue->size(), 10 + 2 * kFull);

  finish_oldest();
  ASSERT_TRUE(wait_for([&] { return calls().size() == 3; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls(), (Sizes{10, kFull, kFull}));

  // Less than a full batch waits for both calls to come back.
  push(5);
  finish_oldest();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls().size(), 3u);
  finish_oldest();
  ASSERT_TRUE(wait_for([&] { return calls().size() == 4; }));
  finish_oldest();
  ASSERT_TRUE(wait_for([&] { return queue->size() == 0; }));
  std::vector<std::string> in_order;
  for (int i = 0; i < next; ++i) in_order.push_back(std::to_string(i));
  std::lock_guard lock(mutex);
  EXPECT_EQ(handed, in_order);
  EXPECT_EQ(sizes, (Sizes{10, kFull, kFull, 5}));
}

// Pages that take full batches more slowly than a sender posts: once the queue is half full,
// pushes are spaced at about the pages' rate, so the sender is slowed evenly instead of being
// held for a whole batch now and then; below half, or before the pages' rate is known, nothing
// waits.
TEST(DeliveryQueue, OnceHalfFullPushesArePacedAtThePagesRate) {
  constexpr std::size_t kBound = 1024;
  constexpr auto kPerBatch = 4ms;  // 256 reports every 4 ms: at most 64,000 reports/s
  MainStandIn main(false);
  auto queue = DeliveryQueue::create(kBound, main.poster(),
                                     [&](std::vector<std::string>&, DeliveryQueue::Done done) {
                                       std::this_thread::sleep_for(kPerBatch);
                                       done();
                                     });
  auto push = [&](int i) {
    std::string report = std::to_string(i);
    while (!queue->try_push(report)) std::this_thread::sleep_for(50us);
  };

  // Full, but nothing measured yet: room alone holds the sender back.
  int i = 0;
  while (queue->size() < kBound) push(i++);
  EXPECT_EQ(queue->pace(), 0ns);

  main.open();
  std::vector<std::chrono::nanoseconds> spacing;
  for (; i < 8000; ++i) {
    auto wait = queue->pace();
    if (i > 4000 && queue->size() >= kBound / 2) {
      // A second slot claimed at once lies one step of the pace behind the first.
      const auto next = queue->pace();
      spacing.push_back(next - wait);
      wait = next;
    }
    std::this_thread::sleep_for(wait);
    push(i);
  }
  ASSERT_GT(spacing.size(), 100u);
  std::sort(spacing.begin(), spacing.end());
  const auto median = spacing[spacing.size() / 2];
  // 1/64,000 s is 15.6 µs; the step is longer the fuller the queue and when the batches run
  // slow, and never more than four times the pages' own.
  EXPECT_GE(median, 8us);
  EXPECT_LE(median, 500us);

  ASSERT_TRUE(wait_for([&] { return queue->size() == 0; }));
  EXPECT_EQ(queue->pace(), 0ns);
}

}  // namespace
}  // namespace corvel::integrations::gsi
