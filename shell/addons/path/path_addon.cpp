// plugin:path|...: path arithmetic and the base folders; nothing touches the file system.
#include <unistd.h>

#include "addons.hpp"
#include "common/args.hpp"
#include "path/path_ops.hpp"

namespace shell {
namespace {

std::vector<std::string> string_list(const Json& a, const char* key) {
  std::vector<std::string> out;
  if (auto it = a.find(key); it != a.end() && it->is_array())
    for (const auto& v : *it)
      if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

void answer(const Responder& r, const std::expected<std::string, std::string>& v) {
  v ? r.resolve(*v) : r.reject(v.error());
}

class PathAddon final : public Addon {
 public:
  std::string_view name() const override { return "path"; }
  bool invoke(App& app, std::string_view cmd, const Invocation& call, const Permission&) override {
    const Responder& r = call.responder;
    const std::string path = args::str(call.args, "path").value_or("");
    if (cmd == "normalize") return r.resolve(path_ops::normalize(path)), true;
    if (cmd == "join") return r.resolve(path_ops::join(string_list(call.args, "paths"))), true;
    if (cmd == "resolve") {
      char cwd[4096];
      const char* here = getcwd(cwd, sizeof cwd) ? cwd : "/";
      return r.resolve(path_ops::resolve(string_list(call.args, "paths"), here)), true;
    }
    if (cmd == "basename")
      return answer(r, path_ops::basename(path, args::str(call.args, "ext").value_or(""))), true;
    if (cmd == "dirname") return answer(r, path_ops::dirname(path)), true;
    if (cmd == "extname") return answer(r, path_ops::extname(path)), true;
    if (cmd == "is_absolute") return r.resolve(path_ops::is_absolute(path)), true;
    if (cmd == "resolve_directory") {
      auto id = args::number(call.args, "directory");
      if (!id) return r.reject(args::missing("directory", cmd)), true;
      auto base = path_ops::base_directory(static_cast<int>(*id), app.context().identifier);
      if (!base) return r.reject(base.error()), true;
      return r.resolve(path.empty() ? *base : path_ops::join({*base, path})), true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Addon> make_path_addon() {
  return std::make_unique<PathAddon>();
}

}  // namespace shell
