#include "navigation_rules.hpp"

#include "bridge_rules.hpp"

namespace shell {
namespace {

// `uri` lies under `origin` itself, not under a longer name that starts the same.
bool under(std::string_view uri, std::string_view origin) {
  return !origin.empty() && uri.size() > origin.size() && uri.starts_with(origin) &&
         uri[origin.size()] == '/';
}

}  // namespace

bool is_app_address(std::string_view uri, std::string_view dev_server) {
  return under(uri, kAppOrigin) || under(uri, dev_server);
}

LinkVerdict followed_link_verdict(std::string_view uri, std::string_view dev_server) {
  if (is_app_address(uri, dev_server)) return LinkVerdict::follow;
  constexpr std::string_view blob = "blob:";
  if (uri.starts_with(blob) && is_app_address(uri.substr(blob.size()), dev_server))
    return LinkVerdict::download;
  return LinkVerdict::open_outside;
}

}  // namespace shell
