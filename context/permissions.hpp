#pragma once
// Which window may call which plugin: command, with which scopes. Compiled-in data, built with
// the application context.
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/shell.hpp"

namespace corvel {

struct CommandGrant {
  std::vector<std::string> windows;   // label patterns
  std::vector<std::string> webviews;  // label patterns; empty: grants are by window
  bool local_only = true;             // only pages served from app://
  std::optional<int> scope;           // a command scope number
};

struct ScopeLists {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// One add-on's own published permissions: an allow and a deny per command and its default set.
struct PermissionTable {
  std::string name;
  std::vector<std::string> permissions;
  std::vector<std::string> default_set;
};

struct PermissionAuthority {
  std::vector<PermissionTable> tables;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
  std::set<std::string, std::less<>> denied;
  std::map<int, ScopeLists> command_scopes;
  std::map<std::string, ScopeLists, std::less<>> global_scopes;

  // The answer for one call; the scopes of every applying grant plus the add-on's global scope.
  shell::Permission check(std::string_view key, std::string_view window_label,
                          std::string_view webview_label, bool local) const;
  // The same for a window's one web view, which has the window's label.
  shell::Permission check_window(std::string_view key, std::string_view label, bool local) const;
};

// What the authority is built from: the add-ons' own tables, the grants by window label, and
// the scopes.
struct PublishedTable {
  std::string_view name;
  std::vector<std::string_view> commands;
};
struct GrantSet {
  std::vector<std::string> windows;            // label patterns
  std::span<const std::string_view> commands;  // "<add-on>|<command>"
};
struct ScopedCommands {
  std::span<const std::string_view> commands;  // "<add-on>|<command>", each given its own scope
  ScopeLists entries;
};
struct PermissionTables {
  std::span<const PublishedTable> published;
  std::vector<GrantSet> grants;
  std::vector<ScopedCommands> scoped;
  std::map<std::string, ScopeLists, std::less<>> global_scopes;
};

// The program's compiled-in tables.
const PermissionTables& permission_tables();

// Builds the authority; fails on a malformed label pattern.
std::expected<PermissionAuthority, std::string> build_permission_authority(
    const PermissionTables& tables);

}  // namespace corvel
