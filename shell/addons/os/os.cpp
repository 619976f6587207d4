// plugin:os|...: facts about the system.
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

#include "addons.hpp"

namespace shell {
namespace {

// "en_US.UTF-8" -> "en-US"; the C and POSIX locales name no language.
OrderedJson locale_tag() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string s(v);
    s = s.substr(0, s.find_first_of(".@"));
    if (s == "C" || s == "POSIX" || s.empty()) return nullptr;
    for (char& c : s)
      if (c == '_') c = '-';
    return s;
  }
  return nullptr;
}

class OsAddon final : public Addon {
 public:
  std::string_view name() const override { return "os"; }
  bool invoke(App&, std::string_view cmd, const Invocation& call, const Permission&) override {
    const Responder& r = call.responder;
    utsname u{};
    uname(&u);
    if (cmd == "platform" || cmd == "os_type") return r.resolve("linux"), true;
    if (cmd == "family") return r.resolve("unix"), true;
    if (cmd == "exe_extension") return r.resolve(""), true;
    if (cmd == "arch") {
      std::string m = u.machine;
      if (m == "amd64") m = "x86_64";
      if (m == "arm64") m = "aarch64";
      return r.resolve(m), true;
    }
    if (cmd == "version") return r.resolve(std::string(u.release)), true;
    if (cmd == "hostname") {
      char host[256] = {};
      if (gethostname(host, sizeof host - 1) != 0) return r.resolve(nullptr), true;
      return r.resolve(std::string(host)), true;
    }
    if (cmd == "locale") return r.resolve(locale_tag()), true;
    return false;
  }
};

}  // namespace

std::unique_ptr<Addon> make_os_addon() {
  return std::make_unique<OsAddon>();
}

}  // namespace shell
