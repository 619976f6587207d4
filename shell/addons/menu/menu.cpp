// plugin:menu|...: menus and their items kept by resource id. This platform shows no
// application menu, so the menu-bar commands of other systems answer null.
#include "addons.hpp"
#include "resources/resources.hpp"

namespace shell {
namespace {

using Item = std::pair<std::uint32_t, std::string>;  // rid, kind

// One type serves menus and items alike. A menu lists its children by resource id and does not own
// them, so a listed id may no longer resolve; get() checks for that.
struct MenuNode {
  std::string kind, id, text, accelerator;
  bool enabled = true, checked = false;
  std::vector<Item> items;
};

constexpr std::string_view kNotAMenu = "resource id is not a menu or menu item";

// The counter is shared by all menus and items of the process.
std::string next_id() {
  static unsigned n = 0;
  return "menu-" + std::to_string(++n);
}

// Reads [rid, kind] pairs. An entry of another shape, or one whose id is not a live menu node, is
// left out without an error.
std::vector<Item> item_list(const ArgReader& a) {
  std::vector<Item> out;
  if (auto it = a.json().find("items"); it != a.json().end() && it->is_array())
    for (const auto& v : *it)
      if (v.is_array() && v.size() == 2 && v[0].is_number_unsigned() && v[1].is_string() &&
          resources::get<MenuNode>(v[0].get<std::uint32_t>()))
        out.emplace_back(v[0].get<std::uint32_t>(), v[1].get<std::string>());
  return out;
}

// The same [rid, kind] form that item_list reads, so a page can pass an answer back as an
// argument.
OrderedJson pair_json(const Item& p) {
  return OrderedJson::array({p.first, p.second});
}

MenuNode* node_of(const Call& c) {
  auto rid = c.args.get<std::uint32_t>("rid");
  return rid ? resources::get<MenuNode>(*rid) : nullptr;
}

// Stores a node and answers [rid, id]: the number is for later commands, the text is what get()
// searches by.
void create(const Call& c, std::string kind) {
  const ArgReader opts = c.args.object("options");
  MenuNode n;
  n.kind = std::move(kind);
  // The argument of value_or is evaluated even when an id was given, so the counter moves on with
  // every creation and generated ids can have gaps.
  n.id = opts.get<std::string>("id").value_or(next_id());
  n.text = opts.get<std::string>("text").value_or("");
  n.accelerator = opts.get<std::string>("accelerator").value_or("");
  n.enabled = opts.get<bool>("enabled").value_or(true);
  n.checked = opts.get<bool>("checked").value_or(false);
  n.items = item_list(opts);
  // Copied first, because the node is moved into the resource table in the expression that also
  // needs its id.
  std::string id = n.id;
  c.resolve(OrderedJson::array({resources::add(std::move(n)), id}));
}
void new_menu(const Call& c) {
  create(c, c.args.get<std::string>("kind").value_or("Menu"));
}
void create_default(const Call& c) {
  create(c, "Menu");
}

// Menu-bar placement and pop-ups of other systems: only the id is checked.
void elsewhere(const Call& c) {
  // A call without a numeric rid is accepted, since some of these commands may name no menu. One
  // that is given must belong to a menu node.
  if (c.args.get<double>("rid") && !node_of(c)) return c.reject(std::string(kNotAMenu));
  c.resolve(nullptr);
}

// The menu or item of the call's `rid`, or the call answered with the error.
template <void (*Fn)(const Call&, MenuNode&)>
void on_node(const Call& c) {
  MenuNode* n = node_of(c);
  if (!n) return c.reject(std::string(kNotAMenu));
  Fn(c, *n);
}

// Puts the call's items in front of index `at`, in the order given. An index beyond the end is
// pulled back to it, and an empty list changes nothing but still resolves.
void insert_at(const Call& c, MenuNode& n, std::size_t at) {
  auto items = item_list(c.args);
  at = std::min(at, n.items.size());
  n.items.insert(n.items.begin() + long(at), items.begin(), items.end());
  c.resolve(nullptr);
}
void append(const Call& c, MenuNode& n) {
  insert_at(c, n, n.items.size());
}
void prepend(const Call& c, MenuNode& n) {
  insert_at(c, n, 0);
}
void insert(const Call& c, MenuNode& n) {
  const double at = c.args.get<double>("position").value_or(0);
  // The position is limited while still a double, because converting one too large for size_t is
  // undefined. With 3 items, position 10 becomes 3 and appends; a missing, negative or NaN
  // position becomes 0.
  insert_at(c, n, at > 0 ? std::size_t(std::min(at, double(n.items.size()))) : 0);
}

// The item comes as a [rid, kind] pair, but only the rid is compared. Every listing of that rid
// goes, and no match is no error.
void remove(const Call& c, MenuNode& n) {
  const Json& a = c.args.json();
  auto it = a.find("item");
  if (it != a.end() && it->is_array() && !it->empty() && (*it)[0].is_number_unsigned())
    std::erase_if(n.items, [&](const Item& p) { return p.first == (*it)[0].get<std::uint32_t>(); });
  c.resolve(nullptr);
}

void remove_at(const Call& c, MenuNode& n) {
  const double at = c.args.get<double>("position").value_or(-1);
  // The negated form also turns away NaN, which fails both comparisons. A missing position becomes
  // -1 and resolves with null, just like an index past the end.
  if (!(at >= 0 && at < double(n.items.size()))) return c.resolve(nullptr);
  const auto pos = std::size_t(at);
  // Copied before the erase, since the removed pair is the answer.
  auto p = n.items[pos];
  n.items.erase(n.items.begin() + long(pos));
  c.resolve(pair_json(p));
}

void items(const Call& c, MenuNode& n) {
  OrderedJson list = OrderedJson::array();
  for (const auto& p : n.items) list.push_back(pair_json(p));
  c.resolve(list);
}

// Searches the direct children only, not their submenus, and answers the first match. Children
// whose resource is gone are passed over.
void get(const Call& c, MenuNode& n) {
  auto id = c.args.get<std::string>("id").value_or("");
  for (const auto& p : n.items)
    if (auto* child = resources::get<MenuNode>(p.first); child && child->id == id)
      return c.resolve(pair_json(p));
  c.resolve(nullptr);
}

void text(const Call& c, MenuNode& n) {
  c.resolve(n.text);
}
void is_enabled(const Call& c, MenuNode& n) {
  c.resolve(n.enabled);
}
void is_checked(const Call& c, MenuNode& n) {
  c.resolve(n.checked);
}
void set_text(const Call& c, MenuNode& n) {
  n.text = c.args.get<std::string>("text").value_or("");
  c.resolve(nullptr);
}
void set_enabled(const Call& c, MenuNode& n) {
  // Without a value the item becomes enabled, the same default as in create().
  n.enabled = c.args.get<bool>("enabled").value_or(true);
  c.resolve(nullptr);
}
void set_checked(const Call& c, MenuNode& n) {
  // Without a value the mark is cleared, again as in create().
  n.checked = c.args.get<bool>("checked").value_or(false);
  c.resolve(nullptr);
}
void set_accelerator(const Call& c, MenuNode& n) {
  n.accelerator = c.args.get<std::string>("accelerator").value_or("");
  c.resolve(nullptr);
}

// Commands wrapped in on_node need a valid rid and get the node itself; the others create nodes or
// answer null.
constexpr Command kCommands[] = {
    {"append", on_node<append>},
    {"create_default", create_default},
    {"get", on_node<get>},
    {"insert", on_node<insert>},
    {"is_checked", on_node<is_checked>},
    {"is_enabled", on_node<is_enabled>},
    {"items", on_node<items>},
    {"new", new_menu},
    {"popup", elsewhere},
    {"prepend", on_node<prepend>},
    {"remove", on_node<remove>},
    {"remove_at", on_node<remove_at>},
    {"set_accelerator", on_node<set_accelerator>},
    {"set_as_app_menu", elsewhere},
    {"set_as_help_menu_for_nsapp", elsewhere},
    {"set_as_window_menu", elsewhere},
    {"set_as_windows_menu_for_nsapp", elsewhere},
    {"set_checked", on_node<set_checked>},
    {"set_enabled", on_node<set_enabled>},
    {"set_icon", elsewhere},
    {"set_text", on_node<set_text>},
    {"text", on_node<text>},
};

}  // namespace

std::unique_ptr<Addon> make_menu_addon() {
  return std::make_unique<TableAddon>("menu", kCommands);
}

}  // namespace shell
