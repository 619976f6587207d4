// plugin:process|...: ending and restarting the program, through the shell's exit path.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "addons.hpp"
#include "shell/process.hpp"

namespace shell {
namespace {

// The program's own command line, as it was started.
std::vector<std::string> own_argv() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == '\0') out.push_back(all.substr(start, i - start)), start = i + 1;
  if (!out.empty()) out[0] = "/proc/self/exe";
  return out;
}

void exit(const Call& c) {
  const int code = static_cast<int>(c.args.get<double>("code").value_or(0));
  c.resolve(nullptr);
  post_main([code] { shell::exit(code); });
}

void restart(const Call& c) {
  auto argv = own_argv();
  if (argv.empty()) return c.reject("the program's command line is unknown");
  c.resolve(nullptr);
  // The new instance starts once this one has run its exit hooks (single instance).
  post_main([argv] {
    std::vector<std::string> cmd = {"sh", "-c", "sleep 0.5; exec \"$0\" \"$@\""};
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    cmd.push_back(ec ? argv[0] : exe.string());
    cmd.insert(cmd.end(), argv.begin() + 1, argv.end());
    (void)spawn_detached(cmd);
    shell::exit(0);
  });
}

constexpr Command kCommands[] = {{"exit", exit}, {"restart", restart}};

}  // namespace

std::unique_ptr<Addon> make_process_addon() {
  return std::make_unique<TableAddon>("process", kCommands);
}

}  // namespace shell
