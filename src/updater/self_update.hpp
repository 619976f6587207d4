#pragma once
// Self-update from a signed release manifest: check, download with the signature check,
// replacing the running file and restarting it. Knows nothing of the program it updates:
// the endpoint, key and running version come from the caller.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "minisign/minisign.hpp"

namespace corvel::updater {

struct SelfUpdateConfig {
  std::string endpoint;  // manifest URL; "{{target}}" and "{{arch}}" are filled in
  std::string pubkey;    // base64 of a minisign public-key file
  std::string current_version;
  std::uint64_t max_package_bytes = 0;  // 0: no limit
};

// What a check found on offer, and what the download needs.
struct Update {
  std::string current_version;
  std::string version;
  std::optional<std::string> notes;
  std::string url;
  std::string signature;  // the minisign signature file's text
};

// Set to true to abandon a request that is still running.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// One received piece of the body: its length and the announced total, when there is one.
using ChunkFn = std::function<void(std::size_t length, std::optional<std::uint64_t> total)>;

class SelfUpdater {
 public:
  // Fails when no endpoint is set or the key does not parse.
  static std::expected<SelfUpdater, std::string> build(
      SelfUpdateConfig config, std::optional<std::chrono::milliseconds> request_timeout);

  // Bounds every request as a whole, from connecting to the last byte; none: unbounded.
  void set_request_timeout(std::optional<std::chrono::milliseconds> timeout) { timeout_ = timeout; }

  // Blocking. No update when the manifest offers no version newer than the running one.
  std::expected<std::optional<Update>, std::string> check(const CancelFlag& cancel = {}) const;

  // Blocking. The package bytes once the transfer is complete and the signature, whose
  // trusted comment must name the offered version, has been checked.
  std::expected<std::string, std::string> download(const Update& update, const ChunkFn& on_chunk,
                                                   const std::function<void()>& on_finish,
                                                   const CancelFlag& cancel = {}) const;

 private:
  SelfUpdater(SelfUpdateConfig config, minisign::PublicKey key,
              std::optional<std::chrono::milliseconds> timeout)
      : config_(std::move(config)), key_(key), timeout_(timeout) {}

  SelfUpdateConfig config_;
  minisign::PublicKey key_;
  std::optional<std::chrono::milliseconds> timeout_;
};

// Semantic versions (MAJOR.MINOR.PATCH[-pre][+build]), compared by precedence.
struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;
};
std::optional<SemVer> parse_semver(std::string_view text);
int compare(const SemVer& a, const SemVer& b);  // <0, 0, >0

// Replaces a regular file atomically with `bytes`, keeping its mode: a temp file in the
// same folder, fsync, rename, then fsync of the folder.
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view bytes);

// Replaces the process by `path` (argv[0] = path), with every inherited descriptor above
// standard error closed. Returns only when the exec failed.
std::expected<void, std::string> exec_restart(const std::filesystem::path& path);

#ifdef CORVEL_TEST_HOOKS
// Test builds: requests to `origin` ("https://host:port") trust only the certificate
// authority `pem`, the local update server's, as the web view does for that host.
void trust_certificate_for(std::string origin, std::string pem);
#endif

}  // namespace corvel::updater
