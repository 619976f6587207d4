/*
 * Starts other programs without waiting for them, and uses that to hand an address to the desktop.
 * open_url tries a list of openers in order through spawn_detached and stops at the first that
 * starts. Success means the program was started; its exit status is not looked at.
 */
#include "shell/process.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace shell {
namespace {

bool under_wsl() {
  std::ifstream f("/proc/sys/kernel/osrelease");
  std::string s;
  std::getline(f, s);
  // tolower is undefined for negative values, hence the cast through unsigned char.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s.find("microsoft") != std::string::npos || s.find("wsl") != std::string::npos;
}

}  // namespace

std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::unexpected("no program given");
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow from argv, which outlives the spawn call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // The error comes back as the return value, not through errno.
  int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) return std::unexpected(std::string(argv[0]) + ": " + std::strerror(rc));
  // Reap the child so it never lingers as a zombie.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

std::expected<void, std::string> open_url(const std::string& url) {
  std::vector<std::vector<std::string>> openers;
  // Under WSL, wslview gets the first try.
  if (under_wsl()) openers.push_back({"wslview", url});
  openers.push_back({"xdg-open", url});
  openers.push_back({"gio", "open", url});
  openers.push_back({"gnome-open", url});
  openers.push_back({"kde-open", url});
  std::string last = "no opener found";
  for (const auto& argv : openers) {
    auto r = spawn_detached(argv);
    if (r) return {};
    last = r.error();
  }
  return std::unexpected(last);
}

}  // namespace shell
