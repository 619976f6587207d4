// The updater's commands, run on the program's one updater.
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "command_table.hpp"
#include "shell/runtime.hpp"
#include "updater/updater_host.hpp"

namespace corvel {
namespace {

// Turns a command coroutine into a callback answer: the detached coroutine awaits `fn`, then
// passes its value or its error text to `answer`. Both are captured by value because this function
// returns before the coroutine finishes.
void run_coroutine(
    asio::awaitable<std::expected<OrderedJson, std::string>> (*fn)(std::shared_ptr<updater::App>),
    Answer answer) {
  asio::co_spawn(
      shell::runtime(),
      [fn, answer]() -> asio::awaitable<void> {
        auto r = co_await fn(updater_app());
        if (r)
          answer(std::move(*r));
        else
          answer(std::unexpected(std::move(r.error())));
      },
      asio::detached);
}

}  // namespace

// The status only needs copying, so its row answers directly. The other two wait for longer work,
// so they leave the direct slot null and answer later.
std::vector<CommandRow> update_commands() {
  return {
      {"get_update_status", false,
       [](const CallContext&) -> Result { return updater::get_update_status(*updater_app()); }},
      {"check_for_update_now", true, nullptr,
       [](const CallContext&, Answer answer) {
         run_coroutine(updater::check_for_update_now, answer);
       }},
      {"install_update_now", true, nullptr,
       [](const CallContext&, Answer answer) {
         run_coroutine(updater::install_update_now, answer);
       }},
  };
}

}  // namespace corvel
