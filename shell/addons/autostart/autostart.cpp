/*
 * Turns start with the desktop session on and off by writing, removing and looking for one
 * launcher entry in the user's autostart folder. The entry on disk is the only record: enable,
 * disable and is_enabled each rebuild its path from app_name_, so they agree only while that name
 * stays the same. setup takes the name from the app's context and has to run before them. The page
 * commands wrap these methods and turn their results into an answer or a rejection.
 */
#include "autostart/autostart.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "autostart/entry.hpp"
#include "shell/fs.hpp"

namespace shell {
namespace fs = std::filesystem;
namespace {

// Lowers ASCII letters only and turns a slash into a dash, so the result stays one path component:
// "My/App" gives "my-app".
std::string file_name_of(const std::string& app_name) {
  std::string out;
  for (char c : app_name)
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c == '/' ? '-' : c);
  return out;
}

// The packaged image when running from one, else this executable.
std::expected<std::string, std::string> program_path() {
  // An empty APPIMAGE counts as unset. The image path is preferred because /proc/self/exe would
  // point into the image's temporary mount, which is gone at the next login.
  if (const char* img = std::getenv("APPIMAGE"); img && *img) return std::string(img);
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected("could not find the program's path: " + ec.message());
  return exe.string();
}

}  // namespace

void AutostartAddon::setup(App& app) {
  if (!app.context().product_name.empty()) app_name_ = app.context().product_name;
}

std::expected<void, std::string> AutostartAddon::enable() {
  auto program = program_path();
  if (!program) return std::unexpected(program.error());
  auto text = autostart_entry_text(app_name_, *program);
  if (!text) return std::unexpected(text.error());
  const fs::path path = autostart_entry_path(file_name_of(app_name_));
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return std::unexpected(path.parent_path().string() + ": " + ec.message());
  return write_file_atomic(path, *text, 0644, LinkPolicy::follow);
}

std::expected<void, std::string> AutostartAddon::disable() {
  const fs::path path = autostart_entry_path(file_name_of(app_name_));
  // An entry that is already missing counts as success, so disabling twice is harmless.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(path.string() + ": " + std::strerror(errno));
  return {};
}

std::expected<bool, std::string> AutostartAddon::is_enabled() {
  const fs::path path = autostart_entry_path(file_name_of(app_name_));
  std::error_code ec;
  // A missing entry leaves ec clear and gives false; only a failed lookup, such as a denied
  // folder, is an error.
  bool there = fs::exists(path, ec);
  if (ec) return std::unexpected(path.string() + ": " + ec.message());
  return there;
}

namespace {

constexpr Command kCommands[] = {
    {"disable", member<&AutostartAddon::disable_command>},
    {"enable", member<&AutostartAddon::enable_command>},
    {"is_enabled", member<&AutostartAddon::is_enabled_command>},
};

void answer(const Call& call, const std::expected<void, std::string>& r) {
  r ? call.resolve(nullptr) : call.reject(r.error());
}

}  // namespace

std::span<const Command> AutostartAddon::commands() const {
  return kCommands;
}

void AutostartAddon::enable_command(const Call& call) {
  answer(call, enable());
}
void AutostartAddon::disable_command(const Call& call) {
  answer(call, disable());
}
void AutostartAddon::is_enabled_command(const Call& call) {
  auto r = is_enabled();
  r ? call.resolve(*r) : call.reject(r.error());
}

}  // namespace shell
