/*
 * Builds the text of a game's game-state configuration and puts it on disk in one step.
 * cfg_file_name gives the name, cfg_text the contents, with its four float settings passed through
 * format_tenth, and write_game_file stores the result. The text goes to a temp file beside the
 * target and is renamed over it at the end, so a reader finds the old file or the new one, not
 * half of either.
 */
#include "integrations/game_cfg.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace corvel::integrations {

std::string cfg_file_name(std::string_view integration_id) {
  return "gamestate_integration_corvel_" + std::string(integration_id) + ".cfg";
}

std::string format_tenth(float value) {
  // The largest float has 39 digits before the point, so sign, digits, point and one decimal fit
  // in 64 bytes. 0.35f is stored as 0.34999999..., so it gives "0.3".
  char buf[64];
  // A float is exactly representable as a double; fixed formatting rounds that exact value.
  auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 1);
  if (ec != std::errc{}) return "0.0";
  return std::string(buf, end);
}

std::string cfg_text(std::string_view integration_id, std::uint16_t port, std::string_view token,
                     const GsiSpec& spec) {
  std::string out;
  out += "\"Corvel\"\n{\n";
  out += "  \"uri\" \"http://127.0.0.1:" + std::to_string(port) + "/gsi/" +
         std::string(integration_id) + "\"\n";
  out += "  \"timeout\" \"" + format_tenth(spec.timeout) + "\"\n";
  out += "  \"buffer\" \"" + format_tenth(spec.buffer) + "\"\n";
  out += "  \"throttle\" \"" + format_tenth(spec.throttle) + "\"\n";
  out += "  \"heartbeat\" \"" + format_tenth(spec.heartbeat) + "\"\n";
  out += "  \"auth\"\n  {\n    \"token\" \"" + std::string(token) + "\"\n  }\n";
  out += "  \"data\"\n  {\n";
  for (const auto& block : spec.blocks) out += "    \"" + block + "\" \"1\"\n";
  out += "  }\n}\n";
  return out;
}

namespace {

std::string os_error(int e) {
  return std::string(std::strerror(e)) + " (os error " + std::to_string(e) + ")";
}

}  // namespace

std::expected<void, std::string> write_game_file(const std::filesystem::path& path,
                                                 std::string_view text) {
  const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // Eight random bytes become 16 hex digits and a closing NUL.
  char suffix[17];
  unsigned char raw[8];
  if (sodium_init() < 0) return std::unexpected(os_error(EIO));
  randombytes_buf(raw, sizeof raw);
  sodium_bin2hex(suffix, sizeof suffix, raw, sizeof raw);
  // Hidden and ending in ".tmp": games load every gamestate_integration_*.cfg.
  const auto tmp = dir / ("." + path.filename().string() + "." + suffix + ".tmp");
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(os_error(errno));
  // fd is captured by reference: once it is -1 after the close below, a late failure only unlinks.
  // The error number arrives by value, so close and unlink cannot change it.
  auto fail = [&](int e) -> std::expected<void, std::string> {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return std::unexpected(os_error(e));
  };
  // The umask may have taken bits off the mode given to open; this sets exactly 0600.
  if (::fchmod(fd, 0600) != 0) return fail(errno);
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(errno);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno);
  return {};
}

}  // namespace corvel::integrations
