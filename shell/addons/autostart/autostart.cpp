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

std::string file_name_of(const std::string& app_name) {
  std::string out;
  for (char c : app_name)
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c == '/' ? '-' : c);
  return out;
}

// The packaged image when running from one, else this executable.
std::expected<std::string, std::string> program_path() {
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
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(path.string() + ": " + std::strerror(errno));
  return {};
}

std::expected<bool, std::string> AutostartAddon::is_enabled() {
  const fs::path path = autostart_entry_path(file_name_of(app_name_));
  std::error_code ec;
  bool there = fs::exists(path, ec);
  if (ec) return std::unexpected(path.string() + ": " + ec.message());
  return there;
}

bool AutostartAddon::invoke(App&, std::string_view command, const Invocation& call,
                            const Permission&) {
  if (command == "enable" || command == "disable") {
    auto r = command == "enable" ? enable() : disable();
    if (r)
      call.responder.resolve(nullptr);
    else
      call.responder.reject(r.error());
    return true;
  }
  if (command == "is_enabled") {
    auto r = is_enabled();
    if (r)
      call.responder.resolve(*r);
    else
      call.responder.reject(r.error());
    return true;
  }
  return false;
}

}  // namespace shell
