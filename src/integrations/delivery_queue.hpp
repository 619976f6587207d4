#pragma once
// The hand-over of accepted GSI reports from the receiver's connections to the pages. At most
// `bound` reports wait (queued or being delivered); a connection that finds no room waits on
// the queue, so it reads no further requests and its sender waits on TCP. Reports are
// delivered in batches: one posted run delivers, in order, everything waiting at that moment.
// A batch keeps its room until the deliverer says the pages have run it, so the bound also
// covers what the web views still have queued; one batch is out at a time, or two when a
// full one is waiting, and what arrives meanwhile waits here for the next.
//
// Under a flood that the pages cannot keep up with, the room would come back a batch at a
// time and the senders would go in bursts: most answered at once, a few held for a whole page
// call. So once the queue is half full, pushes are paced to the rate the pages have been
// taking full batches at, a little slower the fuller it is, and every sender waits its share.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/post.hpp>

namespace corvel::integrations::gsi {

class DeliveryQueue : public std::enable_shared_from_this<DeliveryQueue> {
 public:
  // Runs a function where the pages live (the main thread), without waiting for it.
  using Post = std::function<void(std::function<void()>)>;
  // Hands one batch over, in order; runs inside a posted function. `done` gives the batch's
  // room back and must be called once, on any thread, when the pages have taken it.
  using Done = std::function<void()>;
  using Deliver = std::function<void(std::vector<std::string>& batch, Done done)>;

  // Runs a function about a second from now, on any thread.
  using Later = std::function<void(std::function<void()>)>;

  // Without `later`, the allocator is trimmed as soon as a large amount has gone through.
  static std::shared_ptr<DeliveryQueue> create(std::size_t bound, Post post, Deliver deliver,
                                               Later later = {});

  // How long to wait before the next push: zero unless the queue is half full and the pages
  // are known to be slower than the senders. Each call claims a slot in the pace.
  std::chrono::nanoseconds pace();

  // Takes `event` (moved from) when there is room; leaves it alone otherwise.
  bool try_push(std::string& event);

  // Completes once there may be room. Only as many waiters as slots freed are woken, in
  // the order they began to wait.
  template <class Token>
  auto async_wait_room(Token&& token) {
    return asio::async_initiate<Token, void()>(
        [self = shared_from_this()](auto handler) {
          auto h = std::make_shared<decltype(handler)>(std::move(handler));
          self->wait_room([h] {
            auto ex = asio::get_associated_executor(*h);
            asio::post(ex, std::move(*h));
          });
        },
        token);
  }

  // Reports queued or in the batch being delivered.
  std::size_t size() const;
  std::size_t bound() const { return bound_; }

 private:
  DeliveryQueue(std::size_t bound, Post post, Deliver deliver, Later later);
  void trim_when_quiet(std::uint64_t mark);
  void wait_room(std::function<void()> wake);
  bool may_send_locked() const;
  void post_drain();
  void drain();
  void release(std::size_t done);

  const std::size_t bound_;
  const Post post_;
  const Deliver deliver_;
  const Later later_;
  mutable std::mutex mutex_;
  std::vector<std::string> waiting_;
  std::size_t in_delivery_ = 0;
  bool posted_ = false;  // a drain is posted
  std::size_t out_ = 0;  // batches handed over and not yet done
  std::deque<std::function<void()>> sleepers_;
  std::size_t since_trim_ = 0;
  std::uint64_t pushed_ = 0;
  bool trim_pending_ = false;
  // The pages' pace: seconds per report over recent back-to-back full batches.
  double per_report_ = 0;
  std::chrono::steady_clock::time_point last_release_{};
  bool back_to_back_ = false;
  std::chrono::steady_clock::time_point next_slot_{};
};

}  // namespace corvel::integrations::gsi
