/*
 * Loads integrations.json at start-up, repairs it, publishes it in CONFIG and writes it back.
 * Reading goes from JSON values through read_record into a Config; render_config writes the text
 * that parse_config reads back. Saves can run later and out of order, so a Config carries a
 * revision from one shared counter and save() drops a copy older than the last one written. A file
 * that could not be read is renamed aside before the first write takes its place.
 */
#include "integrations/integrations.hpp"

#include <sodium.h>
#include <sys/stat.h>
#include <asio/post.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "identity.hpp"
#include "integrations/io_threads.hpp"
#include "shell/fs.hpp"
#include "shell/runtime.hpp"
#include "shell/try.hpp"
#include "strict_json.hpp"

namespace corvel::integrations {
namespace fs = std::filesystem;
using json_reader::Value;

ConfigCell CONFIG;
std::atomic<bool> RECEIVER_RUNNING{false};

namespace {

// The format itself nests five deep (root, installed, entry, spec, blocks), which leaves room for
// unknown keys holding deeper values.
constexpr std::size_t kMaxFileDepth = 128;
// Far above any real file: thousands of integrations fit in a few MiB.
constexpr std::size_t kMaxFileBytes = 32 * 1024 * 1024;
// Shared by init() and snapshot(), so revisions from both can be compared; the first one handed
// out is 1.
std::atomic<std::uint64_t> g_revisions{0};

// Saves are serialised; one already written is never overwritten by an older copy.
struct SaveState {
  std::mutex mutex;
  std::uint64_t last_written = 0;
  // While false, last_written means nothing and save() skips the revision check.
  bool wrote_any = false;
  // An unreadable integrations.json found at start-up, kept aside before the first save.
  std::optional<fs::path> move_aside;
  // Set when the unreadable file could not be renamed; from then on save() returns early, so that
  // file is not overwritten.
  bool saves_disabled = false;
};
// Its members are read and changed under its own mutex.
SaveState g_save;

using Result = std::expected<void, std::string>;

std::string describe(const Value& v) {
  switch (v.kind) {
    case Value::Kind::null:
      return "null";
    case Value::Kind::boolean:
      return "boolean";
    case Value::Kind::integer:
    case Value::Kind::unsigned_integer:
      return "integer";
    case Value::Kind::floating:
      return "floating point";
    case Value::Kind::string:
      return "string";
    case Value::Kind::array:
      return "sequence";
    case Value::Kind::object:
      return "map";
  }
  return "value";
}

std::unexpected<std::string> invalid(const Value& v, std::string_view expected) {
  return std::unexpected("invalid type: " + describe(v) + ", expected " + std::string(expected));
}

Result read_string(const Value& v, std::string& out) {
  if (v.kind != Value::Kind::string) return invalid(v, "a string");
  out = v.string;
  return {};
}

// Any JSON number, to the nearest float; beyond the float range the largest finite float
// of its sign, so whatever is read can be written and read back.
Result read_float(const Value& v, float& out) {
  if (!v.is_number()) return invalid(v, "f32");
  float f = static_cast<float>(v.as_double());
  if (std::isinf(f)) f = std::copysign(std::numeric_limits<float>::max(), f);
  out = f;
  return {};
}

// Takes 0 to 65535; 65536, -1 and 80.0 are refused. Zero is accepted here and replaced with the
// default port in init().
Result read_port(const Value& v, std::uint16_t& out) {
  if (v.kind == Value::Kind::unsigned_integer && v.unsigned_integer <= 65535) {
    out = static_cast<std::uint16_t>(v.unsigned_integer);
    return {};
  }
  if (v.kind == Value::Kind::integer && v.integer == 0) {  // "-0"
    out = 0;
    return {};
  }
  return invalid(v, "u16");
}

// A record is an object with each known key at most once, or an array of its values in
// key order. `readers` are in key order; the first `required` of them must be present.
struct Field {
  std::string_view key;
  std::function<Result(const Value&)> read;
};

// Stops at the first error, and fields read before it keep their new values, so a caller must drop
// the target on failure. Unknown keys are ignored. With three fields and two required, an array of
// two or three items is accepted, one of one or four is refused.
Result read_record(const Value& v, std::string_view name, const std::vector<Field>& fields,
                   std::size_t required) {
  if (v.kind == Value::Kind::array) {
    if (v.items.size() < required || v.items.size() > fields.size()) {
      return std::unexpected("invalid length " + std::to_string(v.items.size()) +
                             ", expected struct " + std::string(name));
    }
    for (std::size_t i = 0; i < v.items.size(); ++i) {
      SHELL_TRY(fields[i].read(v.items[i]));
    }
    return {};
  }
  if (v.kind != Value::Kind::object) return invalid(v, "struct " + std::string(name));
  std::vector<bool> seen(fields.size(), false);
  for (const auto& [key, member] : v.members) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key != key) continue;
      if (seen[i]) return std::unexpected("duplicate field `" + key + "`");
      seen[i] = true;
      SHELL_TRY(fields[i].read(member));
    }
  }
  for (std::size_t i = 0; i < required; ++i) {
    if (!seen[i]) return std::unexpected("missing field `" + std::string(fields[i].key) + "`");
  }
  return {};
}

// All five fields are required, so a spec without one of its timings fails, and with it the entry
// and the whole file.
Result read_spec(const Value& v, GsiSpec& spec) {
  return read_record(v, "GsiSpec",
                     {{"blocks",
                       [&](const Value& b) -> Result {
                         if (b.kind != Value::Kind::array) return invalid(b, "a sequence");
                         spec.blocks.clear();
                         for (const auto& item : b.items) {
                           std::string s;
                           SHELL_TRY(read_string(item, s));
                           spec.blocks.push_back(std::move(s));
                         }
                         return {};
                       }},
                      {"throttle", [&](const Value& x) { return read_float(x, spec.throttle); }},
                      {"buffer", [&](const Value& x) { return read_float(x, spec.buffer); }},
                      {"heartbeat", [&](const Value& x) { return read_float(x, spec.heartbeat); }},
                      {"timeout", [&](const Value& x) { return read_float(x, spec.timeout); }}},
                     5);
}

Result read_installed(const Value& v, Installed& entry) {
  return read_record(
      v, "Installed",
      {{"steamAppId", [&](const Value& x) { return read_string(x, entry.steam_app_id); }},
       {"cfgPath", [&](const Value& x) { return read_string(x, entry.cfg_path); }},
       {"spec", [&](const Value& x) { return read_spec(x, entry.spec); }}},
      3);
}

// One bad entry refuses the whole map; entries are not skipped singly.
Result read_installed_map(const Value& v, std::map<std::string, Installed>& out) {
  if (v.kind != Value::Kind::object) return invalid(v, "a map");
  out.clear();
  for (const auto& [id, member] : v.members) {
    Installed entry;
    SHELL_TRY(read_installed(member, entry));
    out.insert_or_assign(id, std::move(entry));  // a later duplicate id wins
  }
  return {};
}

void append_string(std::string& out, std::string_view s) {
  // With the replace handler, invalid UTF-8 is written as U+FFFD; the default handler would throw
  // and the save would be lost.
  out += nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Shortest text that reads back as the same float; whole numbers keep one decimal place.
void append_float(std::string& out, float f) {
  // JSON has no infinity or NaN, so both are written as the largest finite float with the sign
  // they carry.
  if (!std::isfinite(f)) f = std::copysign(std::numeric_limits<float>::max(), f);
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  std::string_view text(buf, static_cast<std::size_t>(end - buf));
  out += text;
  // 5 becomes 5.0, while 0.5 and 1e+20 stay as they are because they already hold a point or an
  // exponent.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void indent(std::string& out, int level) {
  out.append(static_cast<std::size_t>(level) * 2, ' ');
}

}  // namespace

// Only the copy gets the new number, not the stored config. Numbering it while the cell is locked
// makes a later snapshot carry a higher revision, which save() relies on.
Config ConfigCell::Locked::snapshot() {
  Config copy = cell_->config_;
  copy.revision = ++g_revisions;
  return copy;
}

// Only port and token are required; without "installed" the map stays empty. The readers fill a
// local Config, so a failure hands no half-read one to the caller.
std::expected<Config, std::string> parse_config(std::string_view text) {
  auto value = json_reader::read(text, kMaxFileDepth);
  if (!value) return std::unexpected("not one JSON value");
  Config config;
  SHELL_TRY(read_record(
      *value, "Config",
      {{"port", [&](const Value& x) { return read_port(x, config.port); }},
       {"token", [&](const Value& x) { return read_string(x, config.token); }},
       {"installed", [&](const Value& x) { return read_installed_map(x, config.installed); }}},
      2));
  return config;
}

// The keys must match those in parse_config, read_installed and read_spec, or the next start
// refuses the file. Entries follow the map's id order, so equal configs give equal text.
std::string render_config(const Config& config) {
  std::string out = "{\n  \"port\": " + std::to_string(config.port) + ",\n  \"token\": ";
  append_string(out, config.token);
  out += ",\n  \"installed\": ";
  if (config.installed.empty()) {
    out += "{}";
  } else {
    out += "{\n";
    bool first = true;
    for (const auto& [id, entry] : config.installed) {
      if (!first) out += ",\n";
      first = false;
      indent(out, 2);
      append_string(out, id);
      out += ": {\n";
      indent(out, 3);
      out += "\"steamAppId\": ";
      append_string(out, entry.steam_app_id);
      out += ",\n";
      indent(out, 3);
      out += "\"cfgPath\": ";
      append_string(out, entry.cfg_path);
      out += ",\n";
      indent(out, 3);
      out += "\"spec\": {\n";
      indent(out, 4);
      out += "\"blocks\": ";
      if (entry.spec.blocks.empty()) {
        out += "[]";
      } else {
        out += "[\n";
        for (std::size_t i = 0; i < entry.spec.blocks.size(); ++i) {
          indent(out, 5);
          append_string(out, entry.spec.blocks[i]);
          out += i + 1 < entry.spec.blocks.size() ? ",\n" : "\n";
        }
        indent(out, 4);
        out += "]";
      }
      const std::pair<const char*, float> timings[] = {{"throttle", entry.spec.throttle},
                                                       {"buffer", entry.spec.buffer},
                                                       {"heartbeat", entry.spec.heartbeat},
                                                       {"timeout", entry.spec.timeout}};
      for (const auto& [key, value] : timings) {
        out += ",\n";
        indent(out, 4);
        out += "\"" + std::string(key) + "\": ";
        append_float(out, value);
      }
      out += "\n";
      indent(out, 3);
      out += "}\n";
      indent(out, 2);
      out += "}";
    }
    out += "\n  }";
  }
  out += "\n}";
  return out;
}

Host default_host(Emitter emit) {
  Host host;
  host.config_dir = [] { return shell::private_dir(shell::DirKind::config, kIdentifier); };
  host.emit = std::move(emit);
  host.executor = shell::runtime_executor();
  host.connection_executor = [] {
    // Leaked like the runtime: connections may still be open when the process exits.
    static IoThreads* threads = new IoThreads(IoThreads::default_count());
    return threads->next();
  };
  // Keeps disk work off the calling thread. Jobs may overtake each other there, which the revision
  // check in save() allows for.
  host.write_later = [](std::function<void()> job) {
    asio::post(shell::blocking_pool(), std::move(job));
  };
  return host;
}

// Empty when the host gives no folder; then save() does nothing and init() goes on with default
// values.
std::optional<fs::path> config_path(const Host& host) {
  if (!host.config_dir) return std::nullopt;
  auto dir = host.config_dir();
  if (!dir) return std::nullopt;
  return *dir / "integrations.json";
}

// 32 random bytes become 64 hex digits. The buffer has one more char for the terminating zero,
// which the returned string leaves out.
std::string random_token() {
  unsigned char bytes[32];
  if (sodium_init() < 0) std::abort();  // no random source: nothing safe to hand out
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return std::string(hex, sizeof bytes * 2);
}

void save(const Host& host, const Config& config) {
  auto path = config_path(host);
  if (!path) return;
  // Held through the rename and the write, so two saves cannot mix their steps.
  std::lock_guard lock(g_save.mutex);
  if (g_save.saves_disabled) return;
  // After revision 5 was written, 4 is dropped, while 5 or later is written.
  if (g_save.wrote_any && config.revision < g_save.last_written) return;
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);  // a failure shows in the write below
  if (g_save.move_aside) {
    // Keep the unreadable file (beside a link's target, so the link stays).
    fs::path target = *g_save.move_aside;
    if (fs::is_symlink(target, ec)) {
      fs::path to = fs::read_symlink(target, ec);
      // A relative link target is resolved against the link's own folder, not the working
      // directory of the process.
      if (!ec) to = to.is_absolute() ? to : target.parent_path() / to;
      // A link to a device, a pipe or a folder is moved aside itself: what it names is not ours.
      if (!ec && fs::is_regular_file(to, ec)) target = to;
    }
    // The kept file stays in the folder of the file it came from, so the rename does not cross
    // file systems. The suffix is the time in seconds.
    fs::path kept = target;
    kept += ".invalid-" + std::to_string(std::time(nullptr));
    if (std::rename(target.c_str(), kept.c_str()) != 0) {
      g_save.saves_disabled = true;
      return;
    }
    // Cleared only after the rename worked; later saves then go straight to the write.
    g_save.move_aside.reset();
  }
  // Mode 0600 because the text holds the token. If the write fails, last_written stays as it was,
  // so the same revision can be tried again.
  if (shell::write_file_atomic(*path, render_config(config), 0600, shell::LinkPolicy::follow)) {
    g_save.wrote_any = true;
    g_save.last_written = config.revision;
  }
}

// Runs in a fixed order: read, repair, number, save, publish, start the receiver. A missing file
// is written even when nothing needed repair, whereas a good file is left untouched.
void init(const Host& host) {
  Config config;
  bool missing = false;
  if (auto path = config_path(host)) {
    std::error_code ec;
    // Follows links, so a link to nothing counts as missing. Other errors do not give not_found
    // and go on to the read below.
    auto status = fs::status(*path, ec);
    if (status.type() == fs::file_type::not_found) {
      missing = true;
    } else {
      auto text = shell::read_file(*path, kMaxFileBytes);
      auto parsed = text ? parse_config(*text) : std::unexpected(text.error());
      if (parsed) {
        config = std::move(*parsed);
      } else {
        std::lock_guard lock(g_save.mutex);
        // Only noted here; the rename waits for save(), so the file stays in place until there is
        // something to write. config keeps its defaults.
        g_save.move_aside = *path;
      }
    }
  }
  bool repaired = false;
  if (config.port == 0) {
    config.port = kDefaultPort;
    repaired = true;
  }
  // Only the length is tested, so a long enough token from the file is kept as it is, whatever its
  // characters.
  if (config.token.size() < kMinTokenBytes) {
    config.token = random_token();
    repaired = true;
  }
  // Must come before the job below copies config, or the save would carry no usable revision.
  config.revision = ++g_revisions;
  if (missing || repaired) {
    // A save made meanwhile has a later revision, so this one never overwrites it.
    if (host.write_later)
      host.write_later([host, config] { save(host, config); });
    else
      save(host, config);
  }
  // Read now, because config is moved from in the next block.
  bool any_installed = !config.installed.empty();
  {
    // The block ends the lock before ensure_receiver() runs, and the config is published before
    // the receiver can need it.
    auto locked = CONFIG.lock();
    *locked = std::move(config);
  }
  if (any_installed) ensure_receiver(host);
}

// g_revisions keeps counting; clearing wrote_any is what lets the next save through whatever its
// revision. CONFIG is locked while g_save.mutex is held, so other code must not take the two in
// the opposite order.
void reset_for_tests() {
  std::lock_guard lock(g_save.mutex);
  g_save.last_written = 0;
  g_save.wrote_any = false;
  g_save.move_aside.reset();
  g_save.saves_disabled = false;
  *CONFIG.lock() = Config{};
  RECEIVER_RUNNING.store(false);
}

}  // namespace corvel::integrations
