/*
 * Builds the one Host the program gives the integrations, routing events and main-thread work to
 * the shell.
 */
#include "integrations/integrations_host.hpp"

namespace corvel {

const integrations::Host& integrations_host() {
  // Built on the first call, thread-safely, and kept until exit, so the returned reference may be
  // held.
  static const integrations::Host host = [] {
    auto h = integrations::default_host([](std::string_view name, const std::string& payload_json) {
      shell::emit_json_now(std::string(name), payload_json);
    });
    h.emit_batch = [](std::string_view name, std::vector<std::string>& payloads,
                      std::function<void()> done) {
      shell::emit_json_batch_now(std::string(name), payloads, std::move(done));
    };
    h.post = [](std::function<void()> fn) { shell::post_main(std::move(fn)); };
    return h;
  }();
  return host;
}

void integrations_init(shell::App&) {
  integrations::init(integrations_host());
}

}  // namespace corvel
