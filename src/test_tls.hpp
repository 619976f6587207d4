// Test builds only: the web view trusts the local update server's certificate for the
// update host, so pages can read what it serves (the integration registry) over https, and
// the updater trusts it for the update server's address, so a run needs no SSL_CERT_FILE.
#pragma once

#include "shell/shell.hpp"

namespace corvel {

void trust_test_update_certificate(shell::App& app);

}  // namespace corvel
