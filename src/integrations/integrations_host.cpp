#include "integrations/integrations_host.hpp"

namespace corvel {

const integrations::Host& integrations_host() {
  static const integrations::Host host =
      integrations::default_host([](std::string_view name, const nlohmann::ordered_json& payload) {
        shell::emit(std::string(name), payload);
      });
  return host;
}

void integrations_init(shell::App&) { integrations::init(integrations_host()); }

}  // namespace corvel
