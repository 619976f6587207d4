#pragma once
// Runs blocking work (network, files) on the shell's blocking pool from a task.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "shell/runtime.hpp"
#include "updater/self_update.hpp"

namespace corvel::updater::detail {

// The result of `work`, or none when `bound` passed first. The task then goes on at once;
// `cancel` is set so that the abandoned work stops soon. Not a coroutine itself, and callers
// keep temporaries out of their co_await expressions: GCC 12 mishandles their lifetimes.
template <class R>
asio::awaitable<std::optional<R>> run_blocking_within(
    std::function<R()> work, std::optional<std::chrono::steady_clock::duration> bound = {},
    CancelFlag cancel = {}) {
  auto initiation = [](auto handler, std::function<R()> work,
                       std::optional<std::chrono::steady_clock::duration> bound,
                       CancelFlag cancel) {
    using Handler = decltype(handler);
    struct Shared {
      explicit Shared(Handler h) : handler(std::move(h)) {}
      std::mutex m;
      bool settled = false;
      Handler handler;
    };
    auto ex = asio::get_associated_executor(handler, shell::runtime_executor());
    auto shared = std::make_shared<Shared>(std::move(handler));
    // Whichever comes first resumes the task; the other finds it settled.
    auto settle = [shared, ex](std::optional<R> result) {
      {
        std::lock_guard lock(shared->m);
        if (shared->settled) return;
        shared->settled = true;
      }
      asio::post(ex, [shared, result = std::move(result)]() mutable {
        std::move(shared->handler)(std::move(result));
      });
    };
    std::shared_ptr<asio::steady_timer> timer;
    if (bound) {
      timer = std::make_shared<asio::steady_timer>(shell::runtime(), *bound);
      timer->async_wait([settle, cancel, timer](std::error_code ec) {
        if (ec) return;
        if (cancel) cancel->store(true);
        settle(std::nullopt);
      });
    }
    asio::post(shell::blocking_pool(), [settle, work = std::move(work), timer]() mutable {
      settle(std::optional<R>(work()));
      if (timer) timer->cancel();  // only after async_wait, which came before this post
    });
  };
  return asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<R>)>(
      std::move(initiation), asio::use_awaitable, std::move(work), bound, std::move(cancel));
}

}  // namespace corvel::updater::detail
