// plugin:menu|...: menus and their items kept by resource id. This platform shows no
// application menu, so the menu-bar commands of other systems answer null.
#include "addons.hpp"
#include "common/args.hpp"
#include "resources/resources.hpp"

namespace shell {
namespace {

struct MenuNode {
  std::string kind, id, text, accelerator;
  bool enabled = true, checked = false;
  std::vector<std::pair<std::uint32_t, std::string>> items;  // rid, kind
};

std::string next_id() {
  static unsigned n = 0;
  return "menu-" + std::to_string(++n);
}

std::vector<std::pair<std::uint32_t, std::string>> item_list(const Json& a) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  if (auto it = a.find("items"); it != a.end() && it->is_array())
    for (const auto& v : *it)
      if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_string() &&
          resources::get<MenuNode>(v[0].get<std::uint32_t>()))
        out.emplace_back(v[0].get<std::uint32_t>(), v[1].get<std::string>());
  return out;
}

OrderedJson pair_json(const std::pair<std::uint32_t, std::string>& p) {
  return OrderedJson::array({p.first, p.second});
}

class MenuAddon final : public Addon {
 public:
  std::string_view name() const override { return "menu"; }
  bool invoke(App&, std::string_view cmd, const Invocation& call, const Permission&) override {
    const Responder& r = call.responder;
    const Json& a = call.args;
    if (cmd == "new" || cmd == "create_default") {
      MenuNode n;
      n.kind = cmd == "new" ? args::str(a, "kind").value_or("Menu") : "Menu";
      const Json opts =
          a.contains("options") && a["options"].is_object() ? a["options"] : Json::object();
      n.id = args::str(opts, "id").value_or(next_id());
      n.text = args::str(opts, "text").value_or("");
      n.accelerator = args::str(opts, "accelerator").value_or("");
      n.enabled = args::boolean(opts, "enabled").value_or(true);
      n.checked = args::boolean(opts, "checked").value_or(false);
      n.items = item_list(opts);
      std::string id = n.id;
      return r.resolve(OrderedJson::array({resources::add(std::move(n)), id})), true;
    }
    if (cmd == "set_as_app_menu" || cmd == "set_as_help_menu_for_nsapp" ||
        cmd == "set_as_windows_menu_for_nsapp" || cmd == "set_as_window_menu" || cmd == "popup" ||
        cmd == "set_icon")
      return known(a, r) ? (r.resolve(nullptr), true) : true;
    auto rid = args::number(a, "rid");
    MenuNode* n = rid ? resources::get<MenuNode>(std::uint32_t(*rid)) : nullptr;
    static constexpr std::string_view kOwn[] = {
        "append",      "prepend",    "insert",      "remove",         "remove_at",
        "items",       "get",        "text",        "set_text",       "is_enabled",
        "set_enabled", "is_checked", "set_checked", "set_accelerator"};
    bool own = false;
    for (auto k : kOwn) own |= k == cmd;
    if (!own) return false;
    if (!n) return r.reject("resource id is not a menu or menu item"), true;
    if (cmd == "append" || cmd == "prepend" || cmd == "insert") {
      auto items = item_list(a);
      std::size_t at = cmd == "append"    ? n->items.size()
                       : cmd == "prepend" ? 0
                                          : std::size_t(args::number(a, "position").value_or(0));
      at = std::min(at, n->items.size());
      n->items.insert(n->items.begin() + long(at), items.begin(), items.end());
    } else if (cmd == "remove") {
      auto it = a.find("item");
      if (it != a.end() && it->is_array() && !it->empty() && (*it)[0].is_number())
        std::erase_if(n->items,
                      [&](const auto& p) { return p.first == (*it)[0].get<std::uint32_t>(); });
    } else if (cmd == "remove_at") {
      auto pos = std::size_t(args::number(a, "position").value_or(-1));
      if (pos >= n->items.size()) return r.resolve(nullptr), true;
      auto p = n->items[pos];
      n->items.erase(n->items.begin() + long(pos));
      return r.resolve(pair_json(p)), true;
    } else if (cmd == "items") {
      OrderedJson list = OrderedJson::array();
      for (const auto& p : n->items) list.push_back(pair_json(p));
      return r.resolve(list), true;
    } else if (cmd == "get") {
      auto id = args::str(a, "id").value_or("");
      for (const auto& p : n->items)
        if (auto* c = resources::get<MenuNode>(p.first); c && c->id == id)
          return r.resolve(pair_json(p)), true;
      return r.resolve(nullptr), true;
    } else if (cmd == "text") {
      return r.resolve(n->text), true;
    } else if (cmd == "is_enabled") {
      return r.resolve(n->enabled), true;
    } else if (cmd == "is_checked") {
      return r.resolve(n->checked), true;
    } else if (cmd == "set_text") {
      n->text = args::str(a, "text").value_or("");
    } else if (cmd == "set_enabled") {
      n->enabled = args::boolean(a, "enabled").value_or(true);
    } else if (cmd == "set_checked") {
      n->checked = args::boolean(a, "checked").value_or(false);
    } else if (cmd == "set_accelerator") {
      n->accelerator = args::str(a, "accelerator").value_or("");
    }
    r.resolve(nullptr);
    return true;
  }

 private:
  static bool known(const Json& a, const Responder& r) {
    auto rid = args::number(a, "rid");
    if (rid && !resources::get<MenuNode>(std::uint32_t(*rid))) {
      r.reject("resource id is not a menu or menu item");
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Addon> make_menu_addon() {
  return std::make_unique<MenuAddon>();
}

}  // namespace shell
