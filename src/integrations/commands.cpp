/*
 * Installs, removes and lists game integrations, and checks signed content. An install request is
 * read from JSON, validated field by field, turned into a config file inside the game's Steam
 * folder and recorded in CONFIG. Install and uninstall change CONFIG under its lock, take a
 * snapshot and save that after the lock is released. The state listing reads the same CONFIG and
 * looks on disk for each recorded file.
 */
#include "integrations/commands.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "integrations/game_cfg.hpp"
#include "integrations/steam.hpp"
#include "minisign/minisign.hpp"
#include "shell/args.hpp"
#include "shell/try.hpp"
#include "utf8.hpp"

#ifndef CORVEL_INTEGRATION_KEY
#error "CORVEL_INTEGRATION_KEY must be defined by the build"
#endif

namespace corvel::integrations {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view kRequestName = "struct InstallGsiRequest";

std::unexpected<std::string> invalid_type(const json& v, std::string_view expected) {
  return std::unexpected("invalid type: " + shell::describe_json(v) + ", expected " +
                         std::string(expected));
}

std::expected<std::string, std::string> read_string(const json& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  return v.get<std::string>();
}

std::expected<float, std::string> read_float(const json& v) {
  if (!v.is_number()) return invalid_type(v, "f32");
  // Beyond the float range this becomes an infinity, which the clamps put on their bound.
  return static_cast<float>(v.get<double>());
}

// One item that isn't a string fails the whole list; an empty array passes here and is refused
// later by valid_blocks.
std::expected<std::vector<std::string>, std::string> read_blocks(const json& v) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<std::string> out;
  for (const auto& item : v) {
    SHELL_TRY(s, read_string(item));
    out.push_back(std::move(s));
  }
  return out;
}

bool all_digits(std::string_view s, std::size_t max) {
  return !s.empty() && s.size() <= max &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A relative folder without "." at its start or ".." anywhere, normalised; nothing if refused.
std::optional<std::string> config_folder(std::string_view dir) {
  // An absolute folder must be refused because joining it to the install folder would replace that
  // folder altogether.
  if (dir.empty() || dir.front() == '/' || dir == "." || dir.starts_with("./")) return std::nullopt;
  // A NUL would cut the path short when it reaches the system ("..\0x" would become "..").
  if (dir.find('\0') != std::string_view::npos) return std::nullopt;
  std::string out;
  std::size_t i = 0;
  // The bound includes dir.size(), so the piece after the last slash is looked at too. Example:
  // "a//b/./c/" gives the pieces a, empty, b, ".", c and empty, and the result "a/b/c". The first
  // piece is never empty or "." after the checks above, so neither is the result.
  while (i <= dir.size()) {
    std::size_t j = std::min(dir.find('/', i), dir.size());
    std::string_view piece = dir.substr(i, j - i);
    if (piece == "..") return std::nullopt;
    if (!piece.empty() && piece != ".") {
      if (!out.empty()) out += '/';
      out += piece;
    }
    i = j + 1;
  }
  return out;
}

// Accepts 1 to 16 names of 1 to 32 characters each: "player_id" passes, "Player" does not.
bool valid_blocks(const std::vector<std::string>& blocks) {
  if (blocks.empty() || blocks.size() > 16) return false;
  return std::all_of(blocks.begin(), blocks.end(), [](const std::string& b) {
    return !b.empty() && b.size() <= 32 && std::all_of(b.begin(), b.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || c == '_';
    });
  });
}

// Out-of-range input is moved to the nearest bound, not refused: a throttle of 9 becomes 5, one of
// 0 becomes 0.1.
float clamp(float v, float lo, float hi) {
  return std::min(std::max(v, lo), hi);
}

}  // namespace

nlohmann::ordered_json InstallGsiResult::to_json() const {
  nlohmann::ordered_json out;
  out["cfgPath"] = cfg_path;
  out["port"] = port;
  return out;
}

std::expected<InstallGsiRequest, std::string> read_install_request(const json& req) {
  InstallGsiRequest r;
  // Stores a read value, or gives the reader's error.
  auto into = [](auto& out) {
    return [&out](auto value) -> std::optional<std::string> {
      if (!value) return value.error();
      out = std::move(*value);
      return std::nullopt;
    };
  };
  using Reader = std::function<std::optional<std::string>(const json&)>;
  // The order of this table is the order of the values in the array form, so moving a row changes
  // what such a request means. It also decides which fault is reported first. Each reader writes
  // into r by reference.
  const std::pair<const char*, Reader> fields[] = {
      {"integrationId", [&](const json& v) { return into(r.integration_id)(read_string(v)); }},
      {"steamAppId", [&](const json& v) { return into(r.steam_app_id)(read_string(v)); }},
      {"cfgDir", [&](const json& v) { return into(r.cfg_dir)(read_string(v)); }},
      {"blocks", [&](const json& v) { return into(r.blocks)(read_blocks(v)); }},
      {"throttle", [&](const json& v) { return into(r.throttle)(read_float(v)); }},
      {"buffer", [&](const json& v) { return into(r.buffer)(read_float(v)); }},
      {"heartbeat", [&](const json& v) { return into(r.heartbeat)(read_float(v)); }},
      {"timeout", [&](const json& v) { return into(r.timeout)(read_float(v)); }},
  };
  if (req.is_array()) {
    // The count comes from the table, but the message spells out 8 and has to be changed along
    // with it.
    if (req.size() != std::size(fields)) {
      return std::unexpected("invalid length " + std::to_string(req.size()) + ", expected " +
                             std::string(kRequestName) + " with 8 elements");
    }
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      if (auto error = fields[i].second(req[i])) return std::unexpected(*error);
    }
    return r;
  }
  if (!req.is_object()) return invalid_type(req, kRequestName);
  // Each key must be present; keys that aren't in the table are ignored.
  for (const auto& [key, read] : fields) {
    auto it = req.find(key);
    if (it == req.end()) return std::unexpected(std::string("missing field `") + key + "`");
    if (auto error = read(*it)) return std::unexpected(*error);
  }
  return r;
}

// The id goes into the config file's name, and the allowed characters include neither a slash nor
// a dot.
bool valid_id(std::string_view id) {
  if (id.empty() || id.size() > 32) return false;
  auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!alnum(id.front())) return false;
  return std::all_of(id.begin(), id.end(),
                     [&](char c) { return alnum(c) || c == '_' || c == '-'; });
}

std::expected<InstallGsiResult, std::string> integration_install_gsi(const Host& host,
                                                                     const InstallGsiRequest& req) {
  if (!valid_id(req.integration_id)) return std::unexpected("Invalid integration id.");
  if (!all_digits(req.steam_app_id, 12)) return std::unexpected("Invalid Steam app id.");
  auto folder = config_folder(req.cfg_dir);
  if (!folder) return std::unexpected("Invalid config folder.");
  if (!valid_blocks(req.blocks)) return std::unexpected("Invalid data blocks.");
  auto install_dir = steam::app_install_dir(req.steam_app_id);
  if (!install_dir)
    return std::unexpected("The game isn't installed through Steam on this computer.");
  fs::path cfg_dir = *install_dir / *folder;
  std::error_code ec;
  // With the error code passed in, a folder that can't be examined counts as missing instead of
  // throwing.
  if (!fs::is_directory(cfg_dir, ec)) {
    return std::unexpected(
        "The game's config folder wasn't found. Try verifying the game files in Steam.");
  }
  fs::path path = cfg_dir / cfg_file_name(req.integration_id);
  GsiSpec spec{req.blocks, clamp(req.throttle, 0.1f, 5.0f), clamp(req.buffer, 0.0f, 2.0f),
               clamp(req.heartbeat, 5.0f, 120.0f), clamp(req.timeout, 1.0f, 10.0f)};
  // The text copy of the path serves the answer and the stored entry, while the file is written
  // through the unconverted path. The port is filled in at the end from the snapshot.
  InstallGsiResult result{utf8::lossy(path.string()), 0};
  Config copy;
  {
    // The lock spans both the write and the record, so the port and token in the file are the ones
    // CONFIG holds at that moment. A failed write returns before anything is recorded.
    auto config = CONFIG.lock();
    auto text = cfg_text(req.integration_id, config->port, config->token, spec);
    if (auto written = write_game_file(path, text); !written) {
      return std::unexpected("Couldn't write to the game's folder: " + written.error());
    }
    // Installing an id again replaces its earlier entry.
    config->installed.insert_or_assign(req.integration_id,
                                       Installed{req.steam_app_id, result.cfg_path, spec});
    copy = config.snapshot();
  }
  // Works from the snapshot, so other users of CONFIG needn't wait for the save.
  save(host, copy);
  ensure_receiver(host);
  result.port = copy.port;
  return result;
}

std::expected<void, std::string> integration_uninstall_gsi(const Host& host,
                                                           std::string_view integration_id) {
  if (!valid_id(integration_id)) return std::unexpected("Invalid integration id.");
  Config copy;
  {
    auto config = CONFIG.lock();
    auto it = config->installed.find(std::string(integration_id));
    // An unknown id is no error: the unchanged settings are saved and the call succeeds.
    if (it != config->installed.end()) {
      fs::path stored(it->second.cfg_path);
      // Only a file of ours is deleted: never what a hand-edited path points at.
      if (stored.filename().string() == cfg_file_name(integration_id)) {
        ::unlink(stored.c_str());
      }
      // The entry goes even if the file was already gone or its name didn't match, so the
      // integration doesn't stay listed.
      config->installed.erase(it);
    }
    copy = config.snapshot();
  }
  save(host, copy);
  return {};
}

nlohmann::ordered_json integrations_state() {
  nlohmann::ordered_json out;
  auto config = CONFIG.lock();
  out["port"] = config->port;
  out["receiverRunning"] = RECEIVER_RUNNING.load(std::memory_order_seq_cst);
  // Set before the loop so that having no integrations gives an empty object, not a missing key.
  out["installed"] = nlohmann::ordered_json::object();
  for (const auto& [id, entry] : config->installed) {
    std::error_code ec;
    nlohmann::ordered_json view;
    view["steamAppId"] = entry.steam_app_id;
    view["cfgPath"] = entry.cfg_path;
    // Looked up on disk at each call, so a file deleted by hand shows as false while its entry
    // remains. A lookup error also gives false.
    view["cfgPresent"] = fs::is_regular_file(entry.cfg_path, ec);
    out["installed"][id] = std::move(view);
  }
  return out;
}

// A malformed app id and a game that isn't found both give nothing, so the caller can't tell them
// apart.
std::optional<std::string> integration_locate_game(std::string_view steam_app_id) {
  if (!all_digits(steam_app_id, 12)) return std::nullopt;
  auto dir = steam::app_install_dir(steam_app_id);
  if (!dir) return std::nullopt;
  return utf8::lossy(dir->string());
}

std::string_view integration_key() {
  return CORVEL_INTEGRATION_KEY;
}

bool integration_verify(std::string_view content, std::string_view signature,
                        std::string_view key) {
  // An unreadable key gives the same false as a signature that doesn't match.
  auto public_key = minisign::parse_public_key(key);
  if (!public_key) return false;
  return minisign::verify(*public_key, content, signature).has_value();
}

}  // namespace corvel::integrations
