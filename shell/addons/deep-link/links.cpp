/*
 * Splits this process's command line into arguments and picks out those that are links of given
 * schemes.
 */
#include "deep-link/links.hpp"

#include <fstream>
#include <sstream>

namespace shell {

std::vector<std::string> scheme_links(const std::vector<std::string>& args,
                                      const std::vector<std::string>& schemes) {
  std::vector<std::string> out;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (size_t i = 1; i < args.size(); ++i) {  // args[0] is the program
    const std::string& a = args[i];
    for (const auto& scheme : schemes) {
      // Something must follow the colon: for scheme "app", "app:" is refused and "app:x" goes on
      // to the comparison.
      if (a.size() <= scheme.size() + 1 || a[scheme.size()] != ':') continue;
      bool same = true;
      for (size_t k = 0; k < scheme.size() && same; ++k) same = lower(a[k]) == lower(scheme[k]);
      if (same) {
        out.push_back(a);
        // One match is enough; without this an argument would be listed twice when two schemes
        // differ only in case.
        break;
      }
    }
  }
  return out;
}

std::vector<std::string> process_argv() {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  const std::string raw = ss.str();
  std::vector<std::string> out;
  size_t start = 0;
  // Each argument ends in a zero byte, so empty arguments are kept, and an unreadable file gives
  // an empty list.
  while (start < raw.size()) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    out.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace shell
