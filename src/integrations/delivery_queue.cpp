#include "integrations/delivery_queue.hpp"

#include <malloc.h>

#include <utility>

namespace corvel::integrations::gsi {
namespace {

// After this many reports have gone through and the queue is empty, the allocator hands the
// freed batches back to the system, so a flood leaves nothing behind.
constexpr std::size_t kTrimAfter = 4096;

}  // namespace

std::shared_ptr<DeliveryQueue> DeliveryQueue::create(std::size_t bound, Post post,
                                                     Deliver deliver) {
  return std::shared_ptr<DeliveryQueue>(
      new DeliveryQueue(bound, std::move(post), std::move(deliver)));
}

DeliveryQueue::DeliveryQueue(std::size_t bound, Post post, Deliver deliver)
    : bound_(bound == 0 ? 1 : bound), post_(std::move(post)), deliver_(std::move(deliver)) {}

bool DeliveryQueue::try_push(std::string& event) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.size() + in_delivery_ >= bound_) return false;
    waiting_.push_back(std::move(event));
    post = !std::exchange(posted_, true);
  }
  if (post) {
    auto self = shared_from_this();
    auto run = [self] { self->drain(); };
    if (post_) {
      post_(std::move(run));
    } else {
      run();
    }
  }
  return true;
}

void DeliveryQueue::wait_room(std::function<void()> wake) {
  {
    std::lock_guard lock(mutex_);
    if (waiting_.size() + in_delivery_ >= bound_) {
      sleepers_.push_back(std::move(wake));
      return;
    }
  }
  wake();
}

std::size_t DeliveryQueue::size() const {
  std::lock_guard lock(mutex_);
  return waiting_.size() + in_delivery_;
}

void DeliveryQueue::drain() {
  std::vector<std::string> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(waiting_);
    in_delivery_ += batch.size();
    posted_ = false;
  }
  if (deliver_ && !batch.empty()) deliver_(batch);
  const std::size_t done = batch.size();
  batch = {};
  std::vector<std::function<void()>> wake;
  bool empty;
  {
    std::lock_guard lock(mutex_);
    in_delivery_ -= done;
    std::size_t room = bound_ - waiting_.size() - in_delivery_;
    while (room > 0 && !sleepers_.empty()) {
      wake.push_back(std::move(sleepers_.front()));
      sleepers_.pop_front();
      --room;
    }
    empty = waiting_.empty();
  }
  for (auto& w : wake) w();
  since_trim_ += done;
  if (empty && since_trim_ >= kTrimAfter) {
    since_trim_ = 0;
    malloc_trim(0);
  }
}

}  // namespace corvel::integrations::gsi
