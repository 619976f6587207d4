#include "deep-link/deep_link.hpp"

namespace shell {
namespace {

constexpr Command kCommands[] = {
    {"get_current", member<&DeepLinkAddon::get_current>},
};

}  // namespace

std::span<const Command> DeepLinkAddon::commands() const {
  return kCommands;
}

void DeepLinkAddon::setup(App&) {
  current_ = scheme_links(process_argv(), schemes_);
}

void DeepLinkAddon::get_current(const Call& call) {
  call.resolve(current_.empty() ? OrderedJson() : OrderedJson(current_));
}

void DeepLinkAddon::handle_args(const std::vector<std::string>& argv) {
  auto links = scheme_links(argv, schemes_);
  if (!links.empty()) emit("deep-link://new-url", OrderedJson(links));
}

}  // namespace shell
