// plugin:resources|close and the id table behind it (main thread only, like every caller).
#include "resources/resources.hpp"

#include <map>

#include "addons.hpp"

namespace shell {
namespace resources {
namespace {
// Built on first use, so the table is ready even for a caller that runs during static
// initialization.
std::map<std::uint32_t, std::any>& table() {
  static std::map<std::uint32_t, std::any> t;
  return t;
}
// Ids count up and a closed one is not given out again before the counter wraps, so a stale id
// finds nothing.
std::uint32_t next_id = 1;
}  // namespace

std::uint32_t add(std::any value) {
  const std::uint32_t id = next_id++;
  table().emplace(id, std::move(value));
  return id;
}
// The pointer holds until that id is closed; adding or closing other ids does not move map
// entries.
std::any* find(std::uint32_t rid) {
  auto it = table().find(rid);
  return it == table().end() ? nullptr : &it->second;
}
bool close(std::uint32_t rid) {
  return table().erase(rid) > 0;
}

}  // namespace resources

namespace {

void close(const Call& c) {
  auto rid = c.args.get<std::uint32_t>("rid");
  if (!rid) return c.reject(c.args.missing("rid"));
  // Qualified, because a plain close would name this command itself. Closing the same id twice is
  // rejected the second time.
  if (!resources::close(*rid))
    return c.reject("resource id " + std::to_string(*rid) + " is invalid");
  c.resolve(nullptr);
}

constexpr Command kCommands[] = {{"close", close}};

}  // namespace

std::unique_ptr<Addon> make_resources_addon() {
  return std::make_unique<TableAddon>("resources", kCommands);
}

}  // namespace shell
