#pragma once
// The integration commands the host's command table forwards here.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "integrations/integrations.hpp"

namespace corvel::integrations {

struct InstallGsiRequest {
  std::string integration_id;
  std::string steam_app_id;
  std::string cfg_dir;
  std::vector<std::string> blocks;
  float throttle = 0;
  float buffer = 0;
  float heartbeat = 0;
  float timeout = 0;
};

struct InstallGsiResult {
  std::string cfg_path;
  std::uint16_t port = 0;
  nlohmann::ordered_json to_json() const;  // {"cfgPath","port"}
};

// Reads `req` (an object with the eight keys, or an array of the eight values in order).
// The error is the reader's description of the fault, for the dispatcher's
// "invalid args `req` for command `integration_install_gsi`: {}".
std::expected<InstallGsiRequest, std::string> read_install_request(const nlohmann::json& req);

// 1 to 32 of a-z, 0-9, "_" and "-", the first a letter or a digit.
bool valid_id(std::string_view id);

// Blocking (Steam files, the game's folder): run it as a task on the task runtime.
std::expected<InstallGsiResult, std::string> integration_install_gsi(const Host& host,
                                                                     const InstallGsiRequest& req);

// Synchronous. Success answers null.
std::expected<void, std::string> integration_uninstall_gsi(const Host& host,
                                                           std::string_view integration_id);

// Synchronous: {"port","receiverRunning","installed":{id:{"steamAppId","cfgPath","cfgPresent"}}}.
nlohmann::ordered_json integrations_state();

// Blocking (Steam files): run it as a task. Nothing answers null.
std::optional<std::string> integration_locate_game(std::string_view steam_app_id);

// The integration key baked into this build (56 base64 characters of the raw key).
std::string_view integration_key();

// Synchronous. True when `signature` (a minisign signature file's text) is valid for
// `content` under `key`; false for anything malformed, never an error.
bool integration_verify(std::string_view content, std::string_view signature,
                        std::string_view key = integration_key());

}  // namespace corvel::integrations
