/*
 * Keeps the links this process was launched with and announces those of a later launch. setup
 * reads the schemes from the settings and must run before handle_args, which filters with the same
 * list.
 */
#include "deep-link/deep_link.hpp"

namespace shell {
namespace {

constexpr Command kCommands[] = {
    {"get_current", member<&DeepLinkAddon::get_current>},
};

// Settings of an unexpected shape give an empty list, and entries that are not strings are
// skipped.
std::vector<std::string> configured_schemes(const OrderedJson& settings) {
  std::vector<std::string> out;
  auto desktop = settings.find("desktop");
  if (desktop == settings.end() || !desktop->is_object()) return out;
  auto schemes = desktop->find("schemes");
  if (schemes == desktop->end() || !schemes->is_array()) return out;
  for (const auto& s : *schemes)
    if (s.is_string()) out.push_back(s.get<std::string>());
  return out;
}

}  // namespace

std::span<const Command> DeepLinkAddon::commands() const {
  return kCommands;
}

void DeepLinkAddon::setup(App& app) {
  const OrderedJson& all = app.context().addon_settings;
  if (auto it = all.find(name()); it != all.end()) schemes_ = configured_schemes(*it);
  current_ = scheme_links(process_argv(), schemes_);
}

void DeepLinkAddon::get_current(const Call& call) {
  // Null, not an empty array, when the launch carried no link.
  call.resolve(current_.empty() ? OrderedJson() : OrderedJson(current_));
}

// Leaves current_ alone, so get_current keeps answering with the first launch's links.
void DeepLinkAddon::handle_args(const std::vector<std::string>& argv) {
  auto links = scheme_links(argv, schemes_);
  if (!links.empty()) emit("deep-link://new-url", OrderedJson(links));
}

}  // namespace shell
