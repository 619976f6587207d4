#include "deep-link/deep_link.hpp"

namespace shell {

void DeepLinkAddon::setup(App&) {
  current_ = scheme_links(process_argv(), schemes_);
}

bool DeepLinkAddon::invoke(App&, std::string_view command, const Invocation& call,
                           const Permission&) {
  if (command != "get_current") return false;
  if (current_.empty())
    call.responder.resolve(nullptr);
  else
    call.responder.resolve(OrderedJson(current_));
  return true;
}

void DeepLinkAddon::handle_args(const std::vector<std::string>& argv) {
  auto links = scheme_links(argv, schemes_);
  if (!links.empty()) emit("deep-link://new-url", OrderedJson(links));
}

}  // namespace shell
