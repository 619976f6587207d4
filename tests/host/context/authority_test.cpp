/*
 * Checks which window may call which command, first on the program's own permission tables and
 * then on small authorities built by hand. The table tests share one authority and go through
 * check_permission, which takes a command key, a window label and whether the page is local. The
 * hand-built ones call check directly to isolate how grants, denials, scopes and label patterns
 * combine.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "authority.hpp"
#include "permissions.hpp"

namespace corvel {
namespace {

using test::check_permission;
using test::permission_authority;

// The last label is one that no grant matches, standing for a window the tables don't know.
const char* kLabels[] = {"main", "overlay", "chat-overlay", "updater", "x"};

// Asks the real check about each key that has grants, as a local page, so the result reflects
// label matching and not just what the tables list.
std::set<std::string> granted_to(std::string_view label) {
  std::set<std::string> out;
  for (const auto& [key, grants] : permission_authority().allowed)
    if (check_permission(key, label, true).allowed) out.insert(key);
  return out;
}

TEST(PermissionAuthority, GrantCountsPerWindow) {
  EXPECT_EQ(granted_to("main").size(), 158u);
  EXPECT_EQ(granted_to("overlay").size(), 158u);
  EXPECT_EQ(granted_to("chat-overlay").size(), 93u);
  EXPECT_TRUE(granted_to("updater").empty());
  EXPECT_TRUE(granted_to("x").empty());
  EXPECT_TRUE(granted_to("").empty());
  // A trailing space or a capital letter is enough to lose the grants: labels are compared
  // exactly.
  EXPECT_TRUE(granted_to("main ").empty());
  EXPECT_TRUE(granted_to("Main").empty());
  // Equal counts could hide different commands, so the sets themselves are compared too.
  EXPECT_EQ(granted_to("main"), granted_to("overlay"));
}

TEST(PermissionAuthority, HoldsTheTwentyTwoTables) {
  const auto& a = permission_authority();
  ASSERT_EQ(a.tables.size(), 22u);
  EXPECT_EQ(a.tables.front().name, "core");
  EXPECT_EQ(a.tables.back().name, "window-state");
  EXPECT_TRUE(a.denied.empty());
  // Every granted command is one the add-on publishes.
  for (const auto& [key, grants] : a.allowed) {
    SCOPED_TRACE(key);
    auto bar = key.find('|');
    // "plugin:" is 7 characters long. In "plugin:window|set_size" the bar is at 13, so the add-on
    // is the 6 characters "window" and the command is "set_size".
    std::string addon = key.substr(7, bar - 7);
    std::string cmd = key.substr(bar + 1);
    bool found = false;
    // A table may be named after the add-on alone or with "core:" in front, so both forms are
    // tried before looking for "allow-" plus the command.
    for (const auto& t : a.tables)
      if (t.name == addon || t.name == "core:" + addon)
        for (const auto& p : t.permissions) found |= p == "allow-" + cmd;
    EXPECT_TRUE(found);
  }
}

struct Case {
  const char* key;
  const char* label;
  bool allowed;
};

TEST(PermissionAuthority, WindowsGetExactlyTheirGrants) {
  // Pairs the same command with different windows to show where their grants part. The last rows
  // are an unknown add-on and keys with no command, which must be refused, not fail in parsing.
  const Case cases[] = {
      {"plugin:window|set_size", "chat-overlay", false},
      {"plugin:window|start_dragging", "chat-overlay", true},
      {"plugin:event|listen", "chat-overlay", true},
      {"plugin:window|set_size", "overlay", true},
      {"plugin:window|hide", "overlay", true},
      {"plugin:window|set_always_on_top", "overlay", true},
      {"plugin:shell|open", "main", true},
      {"plugin:shell|open", "chat-overlay", false},
      {"plugin:http|fetch", "main", true},
      {"plugin:http|fetch", "chat-overlay", false},
      {"plugin:fs|exists", "main", true},
      {"plugin:app|shell_version", "chat-overlay", true},
      {"plugin:app|version", "updater", false},
      {"plugin:webview|set_webview_zoom", "main", true},
      {"plugin:webview|set_webview_zoom", "chat-overlay", false},
      {"plugin:global-shortcut|register", "main", true},
      {"plugin:global-shortcut|register", "chat-overlay", false},
      {"plugin:window|set_ignore_cursor_events", "overlay", true},
      {"plugin:window|set_title", "main", false},  // published but never granted
      {"plugin:window|destroy", "main", false},
      {"plugin:nonexistent|thing", "main", false},
      {"plugin:", "main", false},
      {"plugin:window", "main", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " from " + c.label);
    EXPECT_EQ(check_permission(c.key, c.label, true).allowed, c.allowed);
  }
}

TEST(PermissionAuthority, UpdaterWindowStateAndProgramRunningCommandsAreRefusedEverywhere) {
  const char* keys[] = {"plugin:updater|check",
                        "plugin:updater|download_and_install",
                        "plugin:window-state|save_window_state",
                        "plugin:window-state|restore_state",
                        "plugin:shell|execute",
                        "plugin:shell|spawn",
                        "plugin:shell|kill",
                        "plugin:shell|stdin_write"};
  // Each command is tried from each label, so even the main window, which has the most grants
  // along with the overlay, is refused.
  for (const char* key : keys)
    for (const char* label : kLabels) {
      SCOPED_TRACE(std::string(key) + " from " + label);
      EXPECT_FALSE(check_permission(key, label, true).allowed);
    }
}

// Keys without the "plugin:" prefix are let through for each label here, even one without grants;
// the second expectation shows the same for a page that isn't local.
TEST(PermissionAuthority, ProgramCommandsAreNotGated) {
  for (const char* label : kLabels) {
    EXPECT_TRUE(check_permission("get_resource_stats", label, true).allowed);
    EXPECT_TRUE(check_permission("show_overlay", label, false).allowed);
  }
}

TEST(PermissionAuthority, RemotePagesGetNothing) {
  // Walks the granted keys, since those are the ones where ignoring the `local` argument would let
  // a remote page through.
  for (const auto& [key, grants] : permission_authority().allowed)
    for (const char* label : kLabels) {
      SCOPED_TRACE(key);
      EXPECT_FALSE(check_permission(key, label, false).allowed);
    }
}

TEST(PermissionAuthority, HttpCommandsCarryTheirOwnScopes) {
  const auto& a = permission_authority();
  std::set<int> scopes;
  for (const char* cmd : {"fetch", "fetch_cancel", "fetch_read_body", "fetch_send"}) {
    SCOPED_TRACE(cmd);
    const auto& grants = a.allowed.at(std::string("plugin:http|") + cmd);
    // Exactly one grant for each command, so the scope id read from it below is the only one that
    // applies.
    ASSERT_EQ(grants.size(), 1u);
    ASSERT_TRUE(grants[0].scope.has_value());
    scopes.insert(*grants[0].scope);
    shell::Permission p = check_permission(std::string("plugin:http|") + cmd, "overlay", true);
    ASSERT_EQ(p.allow_scope.size(), 3u);
    EXPECT_EQ(p.allow_scope[0], (nlohmann::json{{"url", "https://*"}}));
    EXPECT_EQ(p.allow_scope[1], (nlohmann::json{{"url", "http://localhost:*"}}));
    EXPECT_EQ(p.allow_scope[2], (nlohmann::json{{"url", "http://127.0.0.1:*"}}));
    EXPECT_TRUE(p.deny_scope.empty());
  }
  // Four distinct ids for four commands: each has a scope entry of its own, though the contents
  // are equal. The next check shows that no further command has one.
  EXPECT_EQ(scopes.size(), 4u);
  EXPECT_EQ(a.command_scopes.size(), 4u);
  // fs has a global scope with nothing in it; other add-ons have none.
  ASSERT_EQ(a.global_scopes.size(), 1u);
  EXPECT_TRUE(a.global_scopes.at("fs").allow.empty() && a.global_scopes.at("fs").deny.empty());
  shell::Permission fs = check_permission("plugin:fs|read_file", "main", true);
  EXPECT_TRUE(fs.allowed && fs.allow_scope.empty() && fs.deny_scope.empty());
}

TEST(PermissionAuthority, DeniedCommandsWinAndGrantsCountTogether) {
  PermissionAuthority a;
  // Each grant lists window patterns, webview patterns, a local flag and a scope id. Grants 1 and
  // 3 match "main" and grant 2 matches labels starting with "ov".
  a.allowed["plugin:a|x"] = {
      {{"main"}, {}, true, 1}, {{"ov*"}, {}, true, 2}, {{"main"}, {}, true, 3}};
  a.command_scopes[1] = {{nlohmann::json{{"url", "https://one"}}}, {}};
  a.command_scopes[2] = {{nlohmann::json{{"url", "https://two"}}}, {}};
  a.command_scopes[3] = {{}, {nlohmann::json{{"url", "https://three"}}}};
  a.global_scopes["a"] = {{nlohmann::json{{"url", "https://global"}}}, {}};
  // Both matching grants add their scopes: scope 1 and the global one give two allow entries,
  // scope 3 gives one deny entry. Scope 2 stays out because "ov*" doesn't match "main".
  shell::Permission p = a.check("plugin:a|x", "main", "main", true);
  EXPECT_TRUE(p.allowed);
  EXPECT_EQ(p.allow_scope.size(), 2u);  // scope 1 and the global scope
  EXPECT_EQ(p.deny_scope.size(), 1u);   // scope 3
  // For "overlay" only grant 2 matches, so the two entries are scope 2 and the global scope.
  EXPECT_EQ(a.check("plugin:a|x", "overlay", "overlay", true).allow_scope.size(), 2u);
  EXPECT_FALSE(a.check("plugin:a|x", "other", "other", true).allowed);
  // The grants stay in place; adding the key to the denied set alone turns the earlier yes into a
  // no.
  a.denied.insert("plugin:a|x");
  EXPECT_FALSE(a.check("plugin:a|x", "main", "main", true).allowed);
}

TEST(PermissionAuthority, WebviewPatternsApplyOnlyWhenGiven) {
  PermissionAuthority a;
  // No window pattern is given, only one for webviews. With webview label "view-1" the call is
  // allowed; with "view-1" as the window label and "w" as the webview it is refused.
  a.allowed["plugin:a|x"] = {{{}, {"view-*"}, false, {}}};
  EXPECT_TRUE(a.check("plugin:a|x", "w", "view-1", false).allowed);
  EXPECT_FALSE(a.check("plugin:a|x", "view-1", "w", true).allowed);
}

}  // namespace
}  // namespace corvel
