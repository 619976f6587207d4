/*
 * Holds the compiled-in grants of add-on commands to windows, expands them into a lookup structure
 * and answers from it whether one call may run. permission_tables gathers the constant lists,
 * build_permission_authority turns them into grants filed under keys such as "plugin:fs|exists",
 * and check looks a call up by that same key. Scopes travel beside the grants: a grant stores only
 * a number, which check follows into command_scopes. The spelling of a key must agree on both
 * sides, since an add-on command not found under its key is refused.
 */
#include "permissions.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "labels.hpp"
#include "shell/glob.hpp"
#include "shell/try.hpp"

namespace corvel {
namespace {

using nlohmann::json;

// The permissions each add-on publishes, by table. Core areas are reached as plugin:<area>|...
const std::vector<PublishedTable>& published_tables() {
  // The vector is built once, on first use, and its names are views of string literals, so
  // references and spans to it stay valid while the program runs. Listing a command here grants
  // nothing. It only yields the command's allow- and deny- names in the authority's tables; a
  // window may call it once kAllWindows or kMainAndOverlay names it too. Those lists leave out the
  // "core:" prefix: version under "core:app" here is "app|version" there.
  static const std::vector<PublishedTable> tables = {
      {"core", {}},
      {"core:app",
       {"bundle_type", "default_window_icon", "identifier", "name", "register_listener",
        "remove_listener", "set_app_theme", "shell_version", "supports_multiple_windows",
        "version"}},
      {"core:event", {"emit", "emit_to", "listen", "unlisten"}},
      {"core:image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"core:menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"core:path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"core:resources", {"close"}},
      {"core:tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"core:webview",
       {"create_webview", "create_webview_window", "get_all_webviews", "internal_toggle_devtools",
        "set_webview_focus", "set_webview_position", "set_webview_size", "set_webview_zoom",
        "webview_close", "webview_position", "webview_size"}},
      {"core:window",
       {"activity_name",
        "available_monitors",
        "center",
        "close",
        "create",
        "current_monitor",
        "cursor_position",
        "destroy",
        "get_all_windows",
        "hide",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "maximize",
        "minimize",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "scene_identifier",
        "set_always_on_top",
        "set_decorations",
        "set_focus",
        "set_fullscreen",
        "set_ignore_cursor_events",
        "set_position",
        "set_resizable",
        "set_size",
        "set_title",
        "show",
        "start_dragging",
        "theme",
        "title",
        "toggle_maximize",
        "unmaximize"}},
      {"autostart", {"disable", "enable", "is_enabled"}},
      {"deep-link", {"get_current", "is_registered", "register", "unregister"}},
      {"dialog", {"ask", "confirm", "message", "open", "save"}},
      {"fs",
       {"copy_file",
        "create",
        "exists",
        "fstat",
        "lstat",
        "mkdir",
        "open",
        "read",
        "read_dir",
        "read_file",
        "read_text_file",
        "read_text_file_lines",
        "read_text_file_lines_next",
        "remove",
        "rename",
        "seek",
        "stat",
        "truncate",
        "unwatch",
        "watch",
        "write",
        "write_file",
        "write_text_file"}},
      {"global-shortcut",
       {"is_registered", "register", "register_all", "unregister", "unregister_all"}},
      {"http", {"fetch", "fetch_cancel", "fetch_read_body", "fetch_send"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
        "register_action_types", "register_listener", "remove_active", "request_permission",
        "show"}},
      {"os",
       {"arch", "exe_extension", "family", "hostname", "locale", "os_type", "platform", "version"}},
      {"process", {"exit", "restart"}},
      {"shell", {"execute", "kill", "open", "spawn", "stdin_write"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"window-state", {"filename", "restore_state", "save_window_state"}},
  };
  return tables;
}

// Granted to all three windows: read-only queries, the event bus, menus, tray, paths, images,
// and window dragging (the chat overlay drags its frameless window).
constexpr std::string_view kAllWindows[] = {
    "app|bundle_type",
    "app|identifier",
    "app|name",
    "app|register_listener",
    "app|remove_listener",
    "app|supports_multiple_windows",
    "app|version",
    "app|shell_version",
    "event|emit",
    "event|emit_to",
    "event|listen",
    "event|unlisten",
    "image|from_bytes",
    "image|from_path",
    "image|new",
    "image|rgba",
    "image|size",
    "menu|append",
    "menu|create_default",
    "menu|get",
    "menu|insert",
    "menu|is_checked",
    "menu|is_enabled",
    "menu|items",
    "menu|new",
    "menu|popup",
    "menu|prepend",
    "menu|remove",
    "menu|remove_at",
    "menu|set_accelerator",
    "menu|set_as_app_menu",
    "menu|set_as_help_menu_for_nsapp",
    "menu|set_as_window_menu",
    "menu|set_as_windows_menu_for_nsapp",
    "menu|set_checked",
    "menu|set_enabled",
    "menu|set_icon",
    "menu|set_text",
    "menu|text",
    "path|basename",
    "path|dirname",
    "path|extname",
    "path|is_absolute",
    "path|join",
    "path|normalize",
    "path|resolve",
    "path|resolve_directory",
    "resources|close",
    "tray|get_by_id",
    "tray|new",
    "tray|remove_by_id",
    "tray|set_icon",
    "tray|set_icon_as_template",
    "tray|set_icon_with_as_template",
    "tray|set_menu",
    "tray|set_show_menu_on_left_click",
    "tray|set_temp_dir_path",
    "tray|set_title",
    "tray|set_tooltip",
    "tray|set_visible",
    "webview|get_all_webviews",
    "webview|internal_toggle_devtools",
    "webview|webview_position",
    "webview|webview_size",
    "window|activity_name",
    "window|available_monitors",
    "window|current_monitor",
    "window|cursor_position",
    "window|get_all_windows",
    "window|inner_position",
    "window|inner_size",
    "window|internal_toggle_maximize",
    "window|is_always_on_top",
    "window|is_closable",
    "window|is_decorated",
    "window|is_enabled",
    "window|is_focused",
    "window|is_fullscreen",
    "window|is_maximizable",
    "window|is_maximized",
    "window|is_minimizable",
    "window|is_minimized",
    "window|is_resizable",
    "window|is_visible",
    "window|monitor_from_point",
    "window|outer_position",
    "window|outer_size",
    "window|primary_monitor",
    "window|scale_factor",
    "window|scene_identifier",
    "window|start_dragging",
    "window|theme",
    "window|title",
};

// Granted to the main window and the voice overlay only.
constexpr std::string_view kMainAndOverlay[] = {
    "autostart|disable",
    "autostart|enable",
    "autostart|is_enabled",
    "deep-link|get_current",
    "dialog|message",
    "dialog|open",
    "dialog|save",
    "fs|exists",
    "fs|mkdir",
    "fs|read_dir",
    "fs|read_file",
    "fs|read_text_file",
    "fs|read_text_file_lines",
    "fs|read_text_file_lines_next",
    "fs|remove",
    "fs|write_text_file",
    "global-shortcut|register",
    "global-shortcut|unregister",
    "http|fetch",
    "http|fetch_cancel",
    "http|fetch_read_body",
    "http|fetch_send",
    "notification|batch",
    "notification|cancel",
    "notification|check_permissions",
    "notification|create_channel",
    "notification|delete_channel",
    "notification|get_active",
    "notification|get_pending",
    "notification|is_permission_granted",
    "notification|list_channels",
    "notification|notify",
    "notification|permission_state",
    "notification|register_action_types",
    "notification|register_listener",
    "notification|remove_active",
    "notification|request_permission",
    "notification|show",
    "os|arch",
    "os|exe_extension",
    "os|family",
    "os|hostname",
    "os|locale",
    "os|os_type",
    "os|platform",
    "os|version",
    "process|exit",
    "process|restart",
    "shell|open",
    "webview|create_webview_window",
    "webview|set_webview_zoom",
    "window|close",
    "window|create",
    "window|hide",
    "window|maximize",
    "window|minimize",
    "window|set_always_on_top",
    "window|set_focus",
    "window|set_fullscreen",
    "window|set_ignore_cursor_events",
    "window|set_position",
    "window|set_size",
    "window|show",
    "window|toggle_maximize",
    "window|unmaximize",
};

// The http commands each carry a scope of their own, all with the same entries.
constexpr std::string_view kHttpScoped[] = {"http|fetch", "http|fetch_cancel",
                                            "http|fetch_read_body", "http|fetch_send"};

// Each entry is a JSON object with the single key "url". Plain http is listed for the two loopback
// names only, and the deny list is empty. check passes the entries on as they stand and compares
// no URL with them.
ScopeLists http_scope() {
  return {{json{{"url", "https://*"}}, json{{"url", "http://localhost:*"}},
           json{{"url", "http://127.0.0.1:*"}}},
          {}};
}

}  // namespace

// Refuses unless a grant applies: out turns to allowed in just two places, for a key without the
// plugin prefix and for a grant that passes both the local and the label test. Take
// "plugin:http|fetch" from a local page in the main window: its one grant applies, three allow
// entries are copied from its command scope, and the global scopes hold nothing for http.
shell::Permission PermissionAuthority::check(std::string_view key, std::string_view window_label,
                                             std::string_view webview_label, bool local) const {
  shell::Permission out;
  // Such a key is answered before the labels and the local flag are looked at, and its answer
  // carries no scopes.
  if (!key.starts_with("plugin:")) {
    out.allowed = true;  // the program's own commands are not gated
    return out;
  }
  // Looked up before the grants, so an entry here wins over every grant of the same key, whichever
  // window calls. The transparent comparator lets the string_view be searched for without building
  // a string.
  if (denied.contains(key)) return out;
  auto it = allowed.find(key);
  // A command that is published but never granted ends here: "plugin:fs|write" is in the fs table
  // and in neither grant list, so it is refused for each window.
  if (it == allowed.end()) return out;
  // One matching pattern is enough, and an empty list matches nothing. A grant without webview
  // patterns therefore rests on the window label alone.
  auto matches = [](const std::vector<std::string>& patterns, std::string_view label) {
    for (const auto& p : patterns)
      if (shell::glob_match(p, label, shell::GlobSyntax::label)) return true;
    return false;
  };
  // The loop does not stop at the first grant that applies, because each one may bring scopes of
  // its own. They are appended in grant order and duplicates are kept.
  for (const CommandGrant& g : it->second) {
    // A page that is not local skips the grant whatever its labels are. build_permission_authority
    // sets local_only on each grant it makes, so from its authority such a page gets no plugin
    // command.
    if (g.local_only && !local) continue;
    bool applies = matches(g.windows, window_label) ||
                   (!g.webviews.empty() && matches(g.webviews, webview_label));
    if (!applies) continue;
    out.allowed = true;
    if (g.scope) {
      // A number without an entry in command_scopes adds no scope, but the call stays allowed.
      if (auto s = command_scopes.find(*g.scope); s != command_scopes.end()) {
        out.allow_scope.insert(out.allow_scope.end(), s->second.allow.begin(),
                               s->second.allow.end());
        out.deny_scope.insert(out.deny_scope.end(), s->second.deny.begin(), s->second.deny.end());
      }
    }
  }
  // A refused call must leave before the global scopes are added, so its answer carries no scope
  // entries.
  if (!out.allowed) return out;
  // 7 is the length of "plugin:". In "plugin:fs|exists" the bar is at index 9, so 9 - 7 = 2
  // characters are taken from index 7, giving "fs", the form in which global_scopes is keyed.
  std::string_view addon = key.substr(7, key.find('|') - 7);
  if (auto g = global_scopes.find(addon); g != global_scopes.end()) {
    out.allow_scope.insert(out.allow_scope.end(), g->second.allow.begin(), g->second.allow.end());
    out.deny_scope.insert(out.deny_scope.end(), g->second.deny.begin(), g->second.deny.end());
  }
  return out;
}

const PermissionTables& permission_tables() {
  // The published and command lists are held as spans, not copies, so what they point to must have
  // static storage; a local vector here would leave them dangling. The chat overlay is named in
  // the first grant set only. The empty fs entry is found by check but adds nothing to the answer.
  static const PermissionTables tables{
      published_tables(),
      {{{std::string(kMainLabel), std::string(kOverlayLabel), std::string(kChatOverlayLabel)},
        kAllWindows},
       {{std::string(kMainLabel), std::string(kOverlayLabel)}, kMainAndOverlay}},
      {{kHttpScoped, http_scope()}},
      {{"fs", ScopeLists{}}},
  };
  return tables;
}

// Works on a local authority that is returned only when complete, so a failure part way leaves no
// half-built one behind. Granted commands are not compared with the published tables: a misspelt
// name is filed without an error, and the intended command stays refused.
std::expected<PermissionAuthority, std::string> build_permission_authority(
    const PermissionTables& tables) {
  PermissionAuthority a;
  for (const PublishedTable& published : tables.published) {
    PermissionTable t{std::string(published.name), {}, {}};
    // Two names per command, with underscores kept: emit_to gives "allow-emit_to" and
    // "deny-emit_to", so the four commands of "core:event" give eight names.
    for (auto cmd : published.commands) {
      t.permissions.push_back("allow-" + std::string(cmd));
      t.permissions.push_back("deny-" + std::string(cmd));
    }
    // Only "core" gets a default set, one name for each "core:" table, such as
    // "core:menu:default". The inner loop reads the source tables, not a.tables, so the position
    // of "core" in the list does not matter.
    if (published.name == "core")
      for (const PublishedTable& s : tables.published)
        if (s.name.starts_with("core:")) t.default_set.push_back(std::string(s.name) + ":default");
    a.tables.push_back(std::move(t));
  }

  // Returns the first list that names the command, or null when it has no scope. The pointer leads
  // into tables and is used only during this call.
  auto scope_of = [&](std::string_view command) -> const ScopeLists* {
    for (const auto& s : tables.scoped)
      for (auto c : s.commands)
        if (c == command) return &s.entries;
    return nullptr;
  };
  // Numbers run on across all grant sets, so no two grants share one. With the compiled-in tables
  // the four http commands get 1 to 4 in the order of kMainAndOverlay.
  int next_scope = 1;
  for (const GrantSet& set : tables.grants) {
    // The patterns of a set are checked before its commands are filed, so check matches only
    // against patterns that passed.
    for (const auto& pattern : set.windows)
      SHELL_TRY(shell::validate_glob(pattern));
    for (auto command : set.commands) {
      // In field order: the set's window patterns, no webview patterns, local pages only, and no
      // scope until one is found below.
      CommandGrant g{set.windows, {}, true, {}};
      if (const ScopeLists* entries = scope_of(command)) {
        g.scope = next_scope;
        a.command_scopes[next_scope++] = *entries;
      }
      // Appending lets a command named in several sets keep one grant from each; assigning would
      // drop the earlier ones.
      a.allowed["plugin:" + std::string(command)].push_back(std::move(g));
    }
  }
  a.global_scopes = tables.global_scopes;
  return a;
}

// Passing the label twice means a grant applies when either its window or its webview patterns
// match that one name.
shell::Permission PermissionAuthority::check_window(std::string_view key, std::string_view label,
                                                    bool local) const {
  // Every window has one web view, labelled as its window.
  return check(key, label, label, local);
}

}  // namespace corvel
