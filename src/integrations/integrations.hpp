#pragma once
// Game-state integrations: the integrations file, its records and the shared CONFIG.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <nlohmann/json.hpp>

namespace corvel::integrations {

// Sends one event, its payload already JSON text, to every web view.
using Emitter = std::function<void(std::string_view name, const std::string& payload_json)>;
// Sends several events of one name, in order, to every web view (payloads moved from);
// `done` runs once, on any thread, when the views have run them or can no longer.
using BatchEmitter = std::function<void(std::string_view name, std::vector<std::string>& payloads,
                                        std::function<void()> done)>;

// Per-read deadlines of the GSI receiver and its hand-over bound; tests shorten them.
struct ReceiverLimits {
  std::chrono::milliseconds head_read{60'000};
  std::chrono::milliseconds body_read{10'000};
  // Accepted reports that may wait for the pages at once: about 2 MiB of typical reports,
  // and at full speed far more than one main-loop turn delivers.
  std::size_t delivery_bound{4096};
};

// What the integrations need of the running application. Cheap to copy.
struct Host {
  // The program's configuration folder (shell::private_dir(config, kIdentifier) by default).
  std::function<std::expected<std::filesystem::path, std::string>()> config_dir;
  // Sends an event to every web view; failures are the emitter's own business. Called only
  // through `post`.
  Emitter emit;
  // The same for a batch; when set, the receiver's reports go through it instead of `emit`.
  BatchEmitter emit_batch;
  // Runs a function where the web views live (the main thread) without waiting; unset, the
  // function runs at once.
  std::function<void(std::function<void()>)> post;
  // Where the receiver runs (the task runtime by default).
  asio::any_io_executor executor;
  // Where each new connection of the receiver runs; its handlers must never run at once.
  // By default the receiver's own I/O threads, so a request is read, answered and the next
  // one awaited on one thread; unset, a strand on `executor`.
  std::function<asio::any_io_executor()> connection_executor;
  // Runs the first write of a new or repaired file away from the caller, who may be drawing
  // the first window; empty: init writes it itself.
  std::function<void(std::function<void()>)> write_later;
  ReceiverLimits limits;
};

// The handle the program uses: the shell's folders and task runtime, events through `emit`.
Host default_host(Emitter emit);

struct GsiSpec {
  std::vector<std::string> blocks;
  float throttle = 0;
  float buffer = 0;
  float heartbeat = 0;
  float timeout = 0;
  bool operator==(const GsiSpec&) const = default;
};

struct Installed {
  std::string steam_app_id;
  std::string cfg_path;
  GsiSpec spec;
  bool operator==(const Installed&) const = default;
};

struct Config {
  std::uint16_t port = 0;
  std::string token;
  std::map<std::string, Installed> installed;  // ascending byte order of the id
  // Order of the copy among all copies of CONFIG; save() never writes an older one last.
  std::uint64_t revision = 0;
};

inline constexpr std::uint16_t kDefaultPort = 38291;
inline constexpr std::size_t kMinTokenBytes = 32;

// Reads integrations.json text by the file's strict rules.
std::expected<Config, std::string> parse_config(std::string_view text);
// The file's written form: two-space indented JSON, no trailing line break.
std::string render_config(const Config& config);

// The process-wide record. Lock it for every read or change; never hold it across a wait.
class ConfigCell {
 public:
  class Locked {
   public:
    Config& operator*() { return cell_->config_; }
    Config* operator->() { return &cell_->config_; }
    // A copy for save(), stamped with the next revision.
    Config snapshot();

   private:
    friend class ConfigCell;
    explicit Locked(ConfigCell* cell) : cell_(cell), lock_(cell->mutex_) {}
    ConfigCell* cell_;
    std::unique_lock<std::mutex> lock_;
  };
  Locked lock() { return Locked(this); }

 private:
  std::mutex mutex_;
  Config config_;
};
extern ConfigCell CONFIG;

// True once ensure_receiver started the receiver task; cleared when no port could be bound.
extern std::atomic<bool> RECEIVER_RUNNING;

// Path of integrations.json, or nothing when the configuration folder cannot be resolved.
std::optional<std::filesystem::path> config_path(const Host& host);

// Loads or creates integrations.json into CONFIG and starts the receiver when
// something is installed. Called once at start-up.
void init(const Host& host);

// Writes the record to integrations.json (0600, whole, atomically). Failures are dropped.
// Concurrent saves are serialised and a copy older than one already written is skipped.
void save(const Host& host, const Config& config);

// 64 lower-case hex digits from the system's random source.
std::string random_token();

// Starts the GSI receiver on host.executor unless it was started already.
void ensure_receiver(const Host& host);

// Forgets the state kept between runs of init/save (tests only).
void reset_for_tests();

}  // namespace corvel::integrations
