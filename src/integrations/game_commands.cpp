// Command rows forwarded to game detection and the game-state integrations.
#include "host.hpp"
#include "integrations/commands.hpp"
#include "process_scanner/process_scanner.hpp"
#include "shell/shell.hpp"

namespace corvel {

const integrations::Host& integrations_host() {
  static const integrations::Host host =
      integrations::default_host([](std::string_view name, const nlohmann::ordered_json& payload) {
        shell::emit(std::string(name), payload);
      });
  return host;
}

namespace {

Result state(const CallContext&) { return integrations::integrations_state(); }

Result verify(const CallContext& c) {
  CORVEL_TRY_ARG(content, c.args.required<std::string>("content"));
  CORVEL_TRY_ARG(signature, c.args.required<std::string>("signature"));
  return OrderedJson(integrations::integration_verify(content, signature));
}

Result install(const CallContext& c) {
  CORVEL_TRY_ARG(raw, c.args.required<Json>("req"));
  auto req = integrations::read_install_request(raw);
  if (!req)
    return std::unexpected("invalid args `req` for command `" + std::string(c.args.command()) +
                           "`: " + req.error());
  auto r = integrations::integration_install_gsi(integrations_host(), *req);
  if (!r) return std::unexpected(r.error());
  return r->to_json();
}

Result uninstall(const CallContext& c) {
  CORVEL_TRY_ARG(id, c.args.required<std::string>("integrationId"));
  if (auto r = integrations::integration_uninstall_gsi(integrations_host(), id); !r)
    return std::unexpected(r.error());
  return OrderedJson(nullptr);
}

Result locate(const CallContext& c) {
  CORVEL_TRY_ARG(id, c.args.required<std::string>("steamAppId"));
  auto dir = integrations::integration_locate_game(id);
  return dir ? OrderedJson(*dir) : OrderedJson(nullptr);
}

Result launch(const CallContext& c) {
  CORVEL_TRY_ARG(id, c.args.required<std::string>("steamAppId"));
  if (auto r = process_scanner::launch_steam_app(id); !r) return std::unexpected(r.error());
  return OrderedJson(nullptr);
}

Result running_games(const CallContext&) {
  return process_scanner::to_json(process_scanner::get_running_games());
}

}  // namespace

std::vector<CommandRow> game_commands() {
  return {
      {"integrations_state", false, state},
      {"integration_verify", false, verify},
      {"integration_install_gsi", true, install},
      {"integration_uninstall_gsi", false, uninstall},
      {"integration_locate_game", true, locate},
      {"launch_steam_app", false, launch},
      {"get_running_games", true, running_games},
  };
}

}  // namespace corvel
