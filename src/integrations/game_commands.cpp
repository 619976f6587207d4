// Command rows forwarded to the game-state integrations.
#include "command_table.hpp"
#include "integrations/commands.hpp"
#include "integrations/integrations_host.hpp"
#include "shell/try.hpp"

namespace corvel {
namespace {

Result state(const CallContext&) { return integrations::integrations_state(); }

Result verify(const CallContext& c) {
  SHELL_TRY(content, c.args.required<std::string>("content"));
  SHELL_TRY(signature, c.args.required<std::string>("signature"));
  return OrderedJson(integrations::integration_verify(content, signature));
}

// The request is read in two steps: `req` must first be there as JSON, then read_install_request
// checks its shape. Only a request that passes both reaches the install.
Result install(const CallContext& c) {
  SHELL_TRY(raw, c.args.required<Json>("req"));
  auto req = integrations::read_install_request(raw);
  // A refused request names the command and keeps the reader's own reason after the colon.
  if (!req)
    return std::unexpected("invalid args `req` for command `" + std::string(c.args.command()) +
                           "`: " + req.error());
  SHELL_TRY(installed, integrations::integration_install_gsi(integrations_host(), *req));
  return installed.to_json();
}

Result uninstall(const CallContext& c) {
  SHELL_TRY(id, c.args.required<std::string>("integrationId"));
  SHELL_TRY(integrations::integration_uninstall_gsi(integrations_host(), id));
  // There is nothing to report on success, so the answer is JSON null.
  return OrderedJson(nullptr);
}

Result locate(const CallContext& c) {
  SHELL_TRY(id, c.args.required<std::string>("steamAppId"));
  auto dir = integrations::integration_locate_game(id);
  // No folder found is an answer, not an error: the caller gets null.
  return dir ? OrderedJson(*dir) : OrderedJson(nullptr);
}

}  // namespace

// The handlers above have internal linkage, so these rows are how other code reaches them.
std::vector<CommandRow> game_commands() {
  return {
      {"integrations_state", false, state},
      {"integration_verify", false, verify},
      {"integration_install_gsi", true, install},
      {"integration_uninstall_gsi", false, uninstall},
      {"integration_locate_game", true, locate},
  };
}

}  // namespace corvel
