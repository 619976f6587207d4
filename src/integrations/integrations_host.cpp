#include "subsystems.hpp"

#include "integrations/integrations.hpp"

namespace corvel {
const integrations::Host& integrations_host();
}

namespace corvel {

void integrations_init(shell::App&) { integrations::init(integrations_host()); }

}  // namespace corvel
