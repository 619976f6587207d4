#pragma once
// Display-free pieces of the deep-link and single-instance add-ons.
#include <string>
#include <vector>

namespace shell {

// The arguments after the program path that are links of one of the schemes (the scheme
// compared without letter case).
std::vector<std::string> scheme_links(const std::vector<std::string>& args,
                                      const std::vector<std::string>& schemes);

// This process's arguments, program path first (from /proc/self/cmdline).
std::vector<std::string> process_argv();

}  // namespace shell
