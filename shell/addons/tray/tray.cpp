// plugin:tray|...: tray records kept by id. The program's tray icon is the host's own; a page's
// tray is only recorded, and the template-icon commands of other systems answer null.
#include <map>

#include "addons.hpp"
#include "resources/resources.hpp"

namespace shell {
namespace {

struct TrayRecord {
  std::string id;
};

// Two stores work together here: the shared resource table owns each TrayRecord, and by_id_ maps
// the id to that record's number. A record can be closed through the table alone, so a number
// found in by_id_ is checked with alive() before it is used.
class TrayAddon final : public Addon {
 public:
  std::string_view name() const override { return "tray"; }
  std::span<const Command> commands() const override;

  void create(const Call& c) {
    const ArgReader opts = c.args.object("options");
    // The fallback is built even when the page gives an id, so the counter moves on each call: a
    // first tray named "a" and a second without an id yield "a" and "tray-2".
    std::string id = opts.get<std::string>("id").value_or("tray-" + std::to_string(++counter_));
    if (by_id_.contains(id)) return c.reject("a tray with the id " + id + " exists already");
    auto rid = resources::add(TrayRecord{id});
    by_id_[id] = rid;
    // The id goes back beside the number, since the page can't know a generated one.
    c.resolve(OrderedJson::array({rid, id}));
  }

  void get_by_id(const Call& c) {
    auto it = by_id_.find(c.args.get<std::string>("id").value_or(""));
    // An unknown id and one whose record has been closed both answer null.
    c.resolve(it != by_id_.end() && alive(it->second) ? OrderedJson(it->second) : OrderedJson());
  }

  void remove_by_id(const Call& c) {
    auto it = by_id_.find(c.args.get<std::string>("id").value_or(""));
    // An unknown id still resolves, so removing a tray twice is no error. The map entry goes even
    // when the record was closed before, which frees the id for a new tray.
    if (it != by_id_.end()) {
      if (alive(it->second)) resources::close(it->second);
      by_id_.erase(it);
    }
    c.resolve(nullptr);
  }

  // The setters record nothing; only the tray's id is checked.
  static void setter(const Call& c) {
    auto rid = c.args.get<std::uint32_t>("rid");
    if (!rid || !alive(*rid)) return c.reject("resource id is not a tray");
    c.resolve(nullptr);
  }
  static void set_temp_dir_path(const Call& c) { c.resolve(nullptr); }

 private:
  static bool alive(std::uint32_t rid) { return resources::get<TrayRecord>(rid) != nullptr; }

  std::map<std::string, std::uint32_t> by_id_;
  unsigned counter_ = 0;
};

constexpr Command kCommands[] = {
    {"get_by_id", member<&TrayAddon::get_by_id>},
    {"new", member<&TrayAddon::create>},
    {"remove_by_id", member<&TrayAddon::remove_by_id>},
    {"set_icon", TrayAddon::setter},
    {"set_icon_as_template", TrayAddon::setter},
    {"set_icon_with_as_template", TrayAddon::setter},
    {"set_menu", TrayAddon::setter},
    {"set_show_menu_on_left_click", TrayAddon::setter},
    {"set_temp_dir_path", TrayAddon::set_temp_dir_path},
    {"set_title", TrayAddon::setter},
    {"set_tooltip", TrayAddon::setter},
    {"set_visible", TrayAddon::setter},
};

std::span<const Command> TrayAddon::commands() const {
  return kCommands;
}

}  // namespace

std::unique_ptr<Addon> make_tray_addon() {
  return std::make_unique<TrayAddon>();
}

}  // namespace shell
