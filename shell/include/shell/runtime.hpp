#pragma once
// The task runtime: one worker per core plus a pool for blocking work, made on first use.
#include <asio/any_io_executor.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

namespace shell {

asio::io_context& runtime();
inline asio::any_io_executor runtime_executor() { return runtime().get_executor(); }
asio::thread_pool& blocking_pool();

}  // namespace shell
