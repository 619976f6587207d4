// The core families are part of the shell; they are registered together, before the add-ons.
#include "addons.hpp"

namespace shell {

// These factories are declared here by hand, so a name that no longer matches its definition shows
// up only when the program is linked.
std::unique_ptr<Addon> make_window_addon();
std::unique_ptr<Addon> make_webview_addon();
std::unique_ptr<Addon> make_app_addon();
std::unique_ptr<Addon> make_path_addon();
std::unique_ptr<Addon> make_image_addon();
std::unique_ptr<Addon> make_menu_addon();
std::unique_ptr<Addon> make_tray_addon();
std::unique_ptr<Addon> make_resources_addon();

// Each call builds a fresh set, owned by the caller; the order here is the order in which
// add_core_addons hands them to the builder.
std::vector<std::unique_ptr<Addon>> core_addons() {
  std::vector<std::unique_ptr<Addon>> out;
  out.push_back(make_window_addon());
  out.push_back(make_webview_addon());
  out.push_back(make_app_addon());
  out.push_back(make_path_addon());
  out.push_back(make_image_addon());
  out.push_back(make_menu_addon());
  out.push_back(make_tray_addon());
  out.push_back(make_resources_addon());
  return out;
}

void add_core_addons(Builder& builder) {
  // The loop keeps the returned vector alive while each pointer is moved out of it.
  for (auto& a : core_addons()) builder.plugin(std::move(a));
}

}  // namespace shell
