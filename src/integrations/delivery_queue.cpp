#include "integrations/delivery_queue.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace corvel::integrations::gsi {
namespace {

// After this many reports have gone through, the allocator hands the freed memory back to the
// system once the flood is over (at most this many reports in the second before), so a flood
// leaves nothing behind; trimming during one only slows it down.
constexpr std::size_t kTrimAfter = 4096;
constexpr std::uint64_t kQuiet = 256;
// A page call carries at most this many reports, so a page takes other work (drawing, bridge
// answers) between them. A page call costs the page about as much for a few reports as for a
// few hundred, so while one is out what arrives is better sent as one; only a full batch
// goes out beside it, which keeps the pages busy under a flood without more, smaller calls.
constexpr std::size_t kMaxBatch = 256;
constexpr std::size_t kMaxOut = 2;
// The weight of each new batch in the pace's running mean (about the last eight batches), so
// one slow call (a page busy drawing) moves it little.
constexpr double kPaceWeight = 0.125;

}  // namespace

std::shared_ptr<DeliveryQueue> DeliveryQueue::create(std::size_t bound, Post post,
                                                     Deliver deliver, Later later) {
  return std::shared_ptr<DeliveryQueue>(
      new DeliveryQueue(bound, std::move(post), std::move(deliver), std::move(later)));
}

DeliveryQueue::DeliveryQueue(std::size_t bound, Post post, Deliver deliver, Later later)
    : bound_(bound == 0 ? 1 : bound),
      post_(std::move(post)),
      deliver_(std::move(deliver)),
      later_(std::move(later)) {}

std::chrono::nanoseconds DeliveryQueue::pace() {
  using namespace std::chrono;
  std::lock_guard lock(mutex_);
  const std::size_t depth = waiting_.size() + in_delivery_;
  if (per_report_ <= 0 || depth < bound_ / 2) {
    next_slot_ = {};
    return nanoseconds::zero();
  }
  // Full at three quarters keeps the pace; fuller slows it, emptier quickens it, so a pace
  // measured a little high or low settles the queue short of the bound.
  const double over = (static_cast<double>(depth) - 0.75 * static_cast<double>(bound_)) /
                      static_cast<double>(bound_);
  const double gain = std::clamp(1.0 - 2.0 * over, 0.25, 1.5);
  const auto interval = duration_cast<nanoseconds>(duration<double>(per_report_ / gain));
  const auto now = steady_clock::now();
  const auto slot = std::max(now, next_slot_);
  next_slot_ = slot + interval;
  return duration_cast<nanoseconds>(slot - now);
}

bool DeliveryQueue::may_send_locked() const {
  return out_ == 0 || (out_ < kMaxOut && waiting_.size() >= kMaxBatch);
}

bool DeliveryQueue::try_push(std::string& event) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.size() + in_delivery_ >= bound_) return false;
    waiting_.push_back(std::move(event));
    ++pushed_;
    post = !posted_ && may_send_locked();
    if (post) posted_ = true;
  }
  if (post) post_drain();
  return true;
}

void DeliveryQueue::post_drain() {
  auto run = [self = shared_from_this()] { self->drain(); };
  if (post_) {
    post_(std::move(run));
  } else {
    run();
  }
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
  bool again = false;
  {
    std::lock_guard lock(mutex_);
    posted_ = false;
    if (waiting_.size() <= kMaxBatch) {
      batch.swap(waiting_);
    } else {
      const auto cut = waiting_.begin() + static_cast<std::ptrdiff_t>(kMaxBatch);
      batch.assign(std::make_move_iterator(waiting_.begin()), std::make_move_iterator(cut));
      waiting_.erase(waiting_.begin(), cut);
    }
    in_delivery_ += batch.size();
    ++out_;
    again = !waiting_.empty() && may_send_locked();
    if (again) posted_ = true;
  }
  const std::size_t n = batch.size();
  if (!deliver_) {
    release(n);
    if (again) post_drain();
    return;
  }
  auto once = std::make_shared<std::atomic<bool>>(false);
  Done done = [self = shared_from_this(), n, once] {
    if (!once->exchange(true)) self->release(n);
  };
  try {
    deliver_(batch, done);
  } catch (...) {
    // A deliverer that failed before taking the batch must not keep its room.
    done();
  }
  // After this batch, so the next one is handed over behind it.
  if (again) post_drain();
}

void DeliveryQueue::release(std::size_t done) {
  std::vector<std::function<void()>> wake;
  bool trim = false;
  bool next = false;
  std::uint64_t mark = 0;
  {
    std::lock_guard lock(mutex_);
    in_delivery_ -= done;
    --out_;
    // A full batch run while the pages had no pause measures how fast they take them.
    const auto now = std::chrono::steady_clock::now();
    if (back_to_back_ && done == kMaxBatch && now > last_release_) {
      // A mean of the time per report, not of the rate: with two calls out the releases come
      // unevenly, and a mean of their rates would come out too fast.
      const double seconds = std::chrono::duration<double>(now - last_release_).count();
      const double sample = seconds / static_cast<double>(done);
      per_report_ = per_report_ <= 0 ? sample : per_report_ + kPaceWeight * (sample - per_report_);
    }
    last_release_ = now;
    // What came in meanwhile goes as the next batch, so under load the batches grow instead
    // of the number of page calls waiting in the web views.
    next = !waiting_.empty() && !posted_ && may_send_locked();
    if (next) posted_ = true;
    // With a full batch waiting, the pages stay busy until the next release.
    back_to_back_ = waiting_.size() >= kMaxBatch;
    std::size_t room = bound_ - waiting_.size() - in_delivery_;
    while (room > 0 && !sleepers_.empty()) {
      wake.push_back(std::move(sleepers_.front()));
      sleepers_.pop_front();
      --room;
    }
    since_trim_ += done;
    if (since_trim_ >= kTrimAfter && !trim_pending_ && (later_ || waiting_.empty())) {
      trim_pending_ = later_ != nullptr;
      if (!later_) since_trim_ = 0;
      trim = true;
      mark = pushed_;
    }
  }
  for (auto& w : wake) w();
  if (next) post_drain();
  if (trim) {
    if (later_) {
      later_([self = shared_from_this(), mark] { self->trim_when_quiet(mark); });
    } else {
      malloc_trim(0);
    }
  }
}

void DeliveryQueue::trim_when_quiet(std::uint64_t mark) {
  {
    std::lock_guard lock(mutex_);
    if (pushed_ - std::min(mark, pushed_) > kQuiet) {
      // Still flooding: look again in a while.
      mark = pushed_;
    } else {
      trim_pending_ = false;
      since_trim_ = 0;
      mark = UINT64_MAX;
    }
  }
  if (mark != UINT64_MAX) {
    later_([self = shared_from_this(), mark] { self->trim_when_quiet(mark); });
    return;
  }
  malloc_trim(0);
}

}  // namespace corvel::integrations::gsi
