// The grants against the shell's command tables: a grant without a handler would answer "not
// found" to a page that is allowed the call; a handler without a grant is dead or forgotten.
#include <gtest/gtest.h>

#include <set>

#include "addons.hpp"
#include "autostart/autostart.hpp"
#include "deep-link/deep_link.hpp"
#include "events.hpp"
#include "permissions.hpp"
#include "single-instance/single_instance.hpp"
#include "window-state/window_state.hpp"

namespace corvel {
namespace {

// Commands the shell answers that no window is granted: running programs stays refused even
// if a grant were added by mistake.
const std::set<std::string> kDeniedByDefault = {"plugin:shell|execute", "plugin:shell|kill",
                                                "plugin:shell|spawn", "plugin:shell|stdin_write"};

// Every add-on the shell offers, and the bus it answers plugin:event|... with.
struct Shell {
  shell::EventBus bus{[](const std::string&, const std::string&, const std::string&) {}};
  std::vector<std::unique_ptr<shell::Addon>> addons;

  Shell() {
    addons = shell::core_addons();
    addons.push_back(shell::make_event_addon(bus));
    addons.push_back(std::make_unique<shell::SingleInstanceAddon>(nullptr));
    addons.push_back(std::make_unique<shell::DeepLinkAddon>());
    for (auto make :
         {shell::make_fs_addon, shell::make_os_addon, shell::make_http_addon,
          shell::make_notification_addon, shell::make_dialog_addon, shell::make_shell_addon,
          shell::make_process_addon, shell::make_global_shortcut_addon})
      addons.push_back(make());
    addons.push_back(std::make_unique<shell::AutostartAddon>());
    addons.push_back(std::make_unique<shell::WindowStateAddon>(nullptr, nullptr));
  }

  // "plugin:<add-on>|<command>" of every row.
  std::set<std::string> handled() const {
    std::set<std::string> out;
    for (const auto& a : addons)
      for (const auto& row : a->commands())
        out.insert("plugin:" + std::string(a->name()) + "|" + std::string(row.name));
    return out;
  }
};

TEST(Grants, EveryGrantHasAHandlerAndEveryHandlerAGrant) {
  const auto authority = build_permission_authority(permission_tables());
  ASSERT_TRUE(authority) << authority.error();
  const std::set<std::string> handled = Shell().handled();
  for (const auto& [key, grants] : authority->allowed) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(handled.contains(key)) << "granted without a handler";
    EXPECT_FALSE(kDeniedByDefault.contains(key)) << "granted, yet meant to stay refused";
  }
  for (const auto& key : handled) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(authority->allowed.contains(key) || kDeniedByDefault.contains(key))
        << "a handler no window is granted";
  }
}

TEST(Grants, TheTwoSetsHold93And65DistinctCommands) {
  const PermissionTables& t = permission_tables();
  ASSERT_EQ(t.grants.size(), 2u);
  EXPECT_EQ(t.grants[0].windows, (std::vector<std::string>{"main", "overlay", "chat-overlay"}));
  EXPECT_EQ(t.grants[1].windows, (std::vector<std::string>{"main", "overlay"}));
  const std::set<std::string_view> all(t.grants[0].commands.begin(), t.grants[0].commands.end());
  const std::set<std::string_view> two(t.grants[1].commands.begin(), t.grants[1].commands.end());
  EXPECT_EQ(t.grants[0].commands.size(), 93u);
  EXPECT_EQ(all.size(), 93u);
  EXPECT_EQ(t.grants[1].commands.size(), 65u);
  EXPECT_EQ(two.size(), 65u);
  for (auto k : two) EXPECT_FALSE(all.contains(k)) << k << " is in both sets";
}

}  // namespace
}  // namespace corvel
