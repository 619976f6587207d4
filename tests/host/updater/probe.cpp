// A program over the updater library for the tests that need a process of their own:
// a copy patched with another package kind, an exec restart, the endless background loop.
//   updater_probe status
//   updater_probe update <endpoint> <pubkey>   check, download, install (and exec)
//   updater_probe loop <endpoint> <pubkey>     background loop every second, two passes
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "shell/runtime.hpp"
#include "updater/updater.hpp"

using namespace corvel::updater;

namespace {

std::atomic<int> g_current{0};

void emit(std::string_view, const nlohmann::ordered_json& payload) {
  print_line(stdout, "event " + payload.dump());
  if (payload["state"] == "current" && ++g_current == 2) std::_Exit(0);
}

template <class T>
T run(asio::awaitable<T> task) {
  return asio::co_spawn(shell::runtime(), std::move(task), asio::use_future).get();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "status") {
    App app(emit);
    print_line(stdout, "status " + get_update_status(app).dump());
    set_status(app, [](UpdateStatus& s) { s.state = "checking"; });
    return 0;
  }
  if ((mode != "update" && mode != "loop") || argc != 4) {
    std::fputs("usage: updater_probe status | update|loop <endpoint> <pubkey>\n", stderr);
    return 2;
  }
  auto app = std::make_shared<App>(emit, SelfUpdateConfig{argv[2], argv[3], "1.7.21", 1ull << 30});
  if (mode == "loop") {
    app->pass_interval = std::chrono::seconds(1);
    start_background(app, std::chrono::seconds(0));
    std::this_thread::sleep_for(std::chrono::seconds(20));
    return 1;
  }
  run(check_for_update_now(app));
  auto installed = run(install_update_now(app));
  print_line(stdout, installed ? "install answered" : "install error " + installed.error());
  return 0;
}
