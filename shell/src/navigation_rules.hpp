#pragma once
// Where a page's followed links go, decided without a display.
#include <string_view>

namespace shell {

// A page of the program's own: the app origin, or `dev_server` when one is set.
bool is_app_address(std::string_view uri, std::string_view dev_server);

enum class LinkVerdict { follow, download, open_outside };

// A followed link or a sent form: our own pages load in place; a blob made by one of our pages
// (its address carries our origin, as the recovery-code file's does) is saved as a download,
// never shown in the window; anything else is handed to the desktop's browser.
LinkVerdict followed_link_verdict(std::string_view uri, std::string_view dev_server);

}  // namespace shell
