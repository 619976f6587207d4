// plugin:path|...: path arithmetic and the base folders; nothing touches the file system.
#include <unistd.h>

#include "addons.hpp"
#include "path/path_ops.hpp"

namespace shell {
namespace {

// A missing key or a value that is no array gives an empty list, and elements that are not strings
// are dropped: ["a", 1, "b"] gives {"a", "b"}.
std::vector<std::string> string_list(const ArgReader& a, const char* key) {
  std::vector<std::string> out;
  if (auto it = a.json().find(key); it != a.json().end() && it->is_array())
    for (const auto& v : *it)
      if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

// A missing path reads as the empty string, which normalize answers with "." and basename rejects.
std::string path_of(const Call& c) {
  return c.args.get<std::string>("path").value_or("");
}

void answer(const Call& c, const std::expected<std::string, std::string>& v) {
  v ? c.resolve(*v) : c.reject(v.error());
}

void normalize(const Call& c) {
  c.resolve(path_ops::normalize(path_of(c)));
}
void join(const Call& c) {
  c.resolve(path_ops::join(string_list(c.args, "paths")));
}
void resolve(const Call& c) {
  char cwd[4096];
  // When the working directory can't be read, the root stands in, so resolve still has an absolute
  // base.
  const char* here = getcwd(cwd, sizeof cwd) ? cwd : "/";
  c.resolve(path_ops::resolve(string_list(c.args, "paths"), here));
}
void basename(const Call& c) {
  answer(c, path_ops::basename(path_of(c), c.args.get<std::string>("ext").value_or("")));
}
void dirname(const Call& c) {
  answer(c, path_ops::dirname(path_of(c)));
}
void extname(const Call& c) {
  answer(c, path_ops::extname(path_of(c)));
}
void is_absolute(const Call& c) {
  c.resolve(path_ops::is_absolute(path_of(c)));
}

void resolve_directory(const Call& c) {
  auto id = c.args.get<double>("directory");
  if (!id) return c.reject(c.args.missing("directory"));
  // The page's number arrives as a double and loses any fraction here; base_directory turns
  // unknown numbers into an error text.
  auto base = path_ops::base_directory(static_cast<int>(*id), c.app.context().identifier);
  if (!base) return c.reject(base.error());
  const std::string path = path_of(c);
  // Without a path the base goes back as it is. Otherwise join normalizes the two together, and a
  // leading slash does not replace the base: "/a" with "/b" gives "/a/b".
  c.resolve(path.empty() ? *base : path_ops::join({*base, path}));
}

constexpr Command kCommands[] = {
    {"basename", basename}, {"dirname", dirname},
    {"extname", extname},   {"is_absolute", is_absolute},
    {"join", join},         {"normalize", normalize},
    {"resolve", resolve},   {"resolve_directory", resolve_directory},
};

}  // namespace

std::unique_ptr<Addon> make_path_addon() {
  return std::make_unique<TableAddon>("path", kCommands);
}

}  // namespace shell
