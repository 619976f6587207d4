// plugin:os|...: facts about the system.
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

#include "addons.hpp"

namespace shell {
namespace {

// "en_US.UTF-8" -> "en-US"; the C and POSIX locales name no language.
OrderedJson locale_tag() {
  // The first variable that is set and not empty decides, in the C library's own order of
  // precedence, so LC_ALL=C gives null even when LANG names a language.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string s(v);
    // Drops the codeset and modifier: "de_DE.UTF-8@euro" becomes "de_DE". With neither mark the
    // search gives npos and substr keeps the whole string.
    s = s.substr(0, s.find_first_of(".@"));
    if (s == "C" || s == "POSIX" || s.empty()) return nullptr;
    for (char& c : s)
      if (c == '_') c = '-';
    return s;
  }
  return nullptr;
}

utsname system_name() {
  // Zeroed first, so a failed uname leaves empty strings for version and arch.
  utsname u{};
  uname(&u);
  return u;
}

void platform(const Call& c) {
  c.resolve("linux");
}
void family(const Call& c) {
  c.resolve("unix");
}
void exe_extension(const Call& c) {
  c.resolve("");
}
void version(const Call& c) {
  c.resolve(std::string(system_name().release));
}
void locale(const Call& c) {
  c.resolve(locale_tag());
}

void arch(const Call& c) {
  std::string m = system_name().machine;
  if (m == "amd64") m = "x86_64";
  if (m == "arm64") m = "aarch64";
  c.resolve(m);
}

void hostname(const Call& c) {
  char host[256] = {};
  // One byte less than the buffer is offered, so the zeroed last byte still ends a name that had
  // to be cut short.
  if (gethostname(host, sizeof host - 1) != 0) return c.resolve(nullptr);
  c.resolve(std::string(host));
}

constexpr Command kCommands[] = {
    {"arch", arch},         {"exe_extension", exe_extension},
    {"family", family},     {"hostname", hostname},
    {"locale", locale},     {"os_type", platform},
    {"platform", platform}, {"version", version},
};

}  // namespace

std::unique_ptr<Addon> make_os_addon() {
  return std::make_unique<TableAddon>("os", kCommands);
}

}  // namespace shell
