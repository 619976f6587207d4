// plugin:resources|close and the id table behind it (main thread only, like every caller).
#include "resources/resources.hpp"

#include <map>

#include "addons.hpp"
#include "common/args.hpp"

namespace shell {
namespace resources {
namespace {
std::map<std::uint32_t, std::any>& table() {
  static std::map<std::uint32_t, std::any> t;
  return t;
}
std::uint32_t next_id = 1;
}  // namespace

std::uint32_t add(std::any value) {
  const std::uint32_t id = next_id++;
  table().emplace(id, std::move(value));
  return id;
}
std::any* find(std::uint32_t rid) {
  auto it = table().find(rid);
  return it == table().end() ? nullptr : &it->second;
}
bool close(std::uint32_t rid) {
  return table().erase(rid) > 0;
}

}  // namespace resources

namespace {

class ResourcesAddon final : public Addon {
 public:
  std::string_view name() const override { return "resources"; }
  bool invoke(App&, std::string_view cmd, const Invocation& call, const Permission&) override {
    if (cmd != "close") return false;
    auto rid = args::number(call.args, "rid");
    if (!rid) return call.responder.reject(args::missing("rid", cmd)), true;
    if (!resources::close(static_cast<std::uint32_t>(*rid)))
      return call.responder.reject("resource id " + std::to_string(std::uint32_t(*rid)) +
                                   " is invalid"),
             true;
    return call.responder.resolve(nullptr), true;
  }
};

}  // namespace

std::unique_ptr<Addon> make_resources_addon() {
  return std::make_unique<ResourcesAddon>();
}

}  // namespace shell
