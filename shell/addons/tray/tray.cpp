// plugin:tray|...: tray records kept by id. The program's tray icon is the host's own; a page's
// tray is only recorded, and the template-icon commands of other systems answer null.
#include <map>

#include "addons.hpp"
#include "common/args.hpp"
#include "resources/resources.hpp"

namespace shell {
namespace {

struct TrayRecord {
  std::string id;
};

class TrayAddon final : public Addon {
 public:
  std::string_view name() const override { return "tray"; }
  bool invoke(App&, std::string_view cmd, const Invocation& call, const Permission&) override {
    const Responder& r = call.responder;
    const Json& a = call.args;
    if (cmd == "new") {
      const Json opts =
          a.contains("options") && a["options"].is_object() ? a["options"] : Json::object();
      std::string id = args::str(opts, "id").value_or("tray-" + std::to_string(++counter_));
      if (by_id_.contains(id))
        return r.reject("a tray with the id " + id + " exists already"), true;
      auto rid = resources::add(TrayRecord{id});
      by_id_[id] = rid;
      return r.resolve(OrderedJson::array({rid, id})), true;
    }
    if (cmd == "get_by_id" || cmd == "remove_by_id") {
      auto id = args::str(a, "id").value_or("");
      auto it = by_id_.find(id);
      const bool alive = it != by_id_.end() && resources::get<TrayRecord>(it->second);
      if (cmd == "get_by_id")
        return r.resolve(alive ? OrderedJson(it->second) : OrderedJson()), true;
      if (alive) resources::close(it->second);
      if (it != by_id_.end()) by_id_.erase(it);
      return r.resolve(nullptr), true;
    }
    static constexpr std::string_view kSetters[] = {"set_icon",
                                                    "set_icon_as_template",
                                                    "set_icon_with_as_template",
                                                    "set_menu",
                                                    "set_show_menu_on_left_click",
                                                    "set_temp_dir_path",
                                                    "set_title",
                                                    "set_tooltip",
                                                    "set_visible"};
    for (auto k : kSetters) {
      if (k != cmd) continue;
      auto rid = args::number(a, "rid");
      if (cmd != "set_temp_dir_path" && (!rid || !resources::get<TrayRecord>(std::uint32_t(*rid))))
        return r.reject("resource id is not a tray"), true;
      return r.resolve(nullptr), true;
    }
    return false;
  }

 private:
  std::map<std::string, std::uint32_t> by_id_;
  unsigned counter_ = 0;
};

}  // namespace

std::unique_ptr<Addon> make_tray_addon() {
  return std::make_unique<TrayAddon>();
}

}  // namespace shell
