/*
 * Decides which game, if any, a running executable belongs to. match_in narrows the database by
 * platform and file name, then tests the candidates in file order and returns the first accepted
 * one. A distinctive file name can be enough by itself; weaker names need support from the path,
 * either a game library folder or the game's own name.
 */
#include "process_scanner/matching.hpp"

#include <array>

#include "process_scanner/text.hpp"

namespace corvel::process_scanner {
namespace {

// Words in an executable's path that show it lies in a game library or store folder.
constexpr std::array<std::string_view, 16> kLauncherFolderWords = {
    "steamapps", "steam library", "epic games", "epicgames", "gog galaxy", "gog games",
    "goggames",  "origin games",  "ea games",   "ubisoft",   "riot games", "battle.net",
    "blizzard",  "xboxgames",     "itch",       "games"};

bool in_launcher_folder(std::string_view path) {
  const std::string lower = to_lower(path);
  // The words are searched as plain substrings, not whole folders, so "/opt/mygames/x" counts
  // through "games".
  for (auto word : kLauncherFolderWords)
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

// Stems of at least 4 bytes name a game, except these two.
bool long_enough(std::string_view stem) {
  return stem.size() >= 4 && stem != "pool" && stem != "ninja";
}

// An unknown id gives an empty name. Otherwise the view points into db and lasts only as long as
// that entry.
std::string_view game_name(const Db& db, std::string_view app_id) {
  auto it = db.apps.find(app_id);
  return it == db.apps.end() ? std::string_view{} : std::string_view{it->second.n};
}

}  // namespace

// Stems shared by many unrelated programs, which therefore identify no game. Lookups use the stem
// as given, without changing its case.
const StemSet& generic_exe_stems() {
  static const StemSet set = {"application",   "client",
                              "default",       "demo",
                              "dotnet",        "editor",
                              "engine",        "game",
                              "java",          "javaw",
                              "launch",        "launcher",
                              "_launcher",     "main",
                              "play",          "run",
                              "settings",      "setup",
                              "start",         "_start",
                              "boot",          "update",
                              "updater",       "installer",
                              "uninstall",     "uninstaller",
                              "helper",        "service",
                              "services",      "host",
                              "bootstrap",     "bootstrapper",
                              "loader",        "python",
                              "pythonw",       "node",
                              "electron",      "cmd",
                              "conhost",       "explorer",
                              "svchost",       "rundll32",
                              "dllhost",       "dwm",
                              "crashhandler",  "crashpad_handler",
                              "crashreporter", "server",
                              "tool",          "config",
                              "lms",           "jhi_service",
                              "esrv",          "esrv_svc",
                              "dptf",          "igfxem"};
  return set;
}

std::string_view stem(std::string_view name) {
  // The suffix is compared exactly: "foo.exe" becomes "foo", while "foo.EXE" is left whole.
  if (name.size() >= 4 && name.ends_with(".exe")) name.remove_suffix(4);
  return name;
}

// Expects a stem, since "oalinst" is compared whole. The listed prefixes allow any ending, such as
// a version or architecture suffix.
bool is_bundled_tool(std::string_view s) {
  for (std::string_view prefix : {"vcredist", "vc_redist", "dotnetfx", "unitycrashhandler",
                                  "ue3redist", "ue4prereq", "ueprereq", "start_protected_game"})
    if (s.starts_with(prefix)) return true;
  return s.find("crashsender") != std::string_view::npos || s == "oalinst";
}

bool bare_name_trusted(std::string_view name) {
  const auto s = stem(name);
  return !generic_exe_stems().contains(s) && !is_bundled_tool(s) && long_enough(s);
}

bool path_names_game(std::string_view path, std::string_view game_name) {
  const std::string name = fold(game_name);
  // Folded names of three bytes or fewer are refused, because they would turn up by chance in many
  // paths.
  if (name.size() <= 3) return false;
  return fold(path).find(name) != std::string::npos;
}

// The returned id is a view into db, so db must outlive it. Without a path, only the tests based
// on names can succeed.
std::optional<std::string_view> match_in(const Db& db, std::string_view platform,
                                         std::string_view exe_name, std::string_view process_name,
                                         std::optional<std::string_view> path) {
  auto table = db.exe.find(platform);
  if (table == db.exe.end()) return std::nullopt;
  auto list = table->second.find(exe_name);
  if (list == table->second.end()) return std::nullopt;

  for (const auto& [pattern, app_id] : list->second) {
    bool accepted = false;
    // A leading ">" marks a launcher pattern, which must equal the process name or the file name
    // exactly. For ">foo.exe" the stem has only three bytes, so the path must also contain the
    // game's name.
    if (pattern.starts_with('>')) {
      const std::string_view launcher = std::string_view(pattern).substr(1);
      if (launcher != process_name && launcher != exe_name) continue;
      accepted =
          bare_name_trusted(launcher) || (path && path_names_game(*path, game_name(db, app_id)));
    } else if (pattern.find('/') != std::string::npos) {
      // A suffix match must start at a folder boundary: "bin/foo.exe" fits "/games/bin/foo.exe"
      // but not "/games/xbin/foo.exe". The size test comes first so that the index of the
      // preceding character cannot go below zero.
      if (path)
        accepted = *path == pattern || (path->ends_with(pattern) && path->size() > pattern.size() &&
                                        (*path)[path->size() - pattern.size() - 1] == '/');
      else
        accepted = bare_name_trusted(exe_name);
    } else {
      // A bare-name entry was found by the exe name itself; the pattern adds nothing.
      const auto s = stem(exe_name);
      // Generic names and bundled tools are refused here even when the path lies in a game folder.
      if (generic_exe_stems().contains(s) || is_bundled_tool(s)) continue;
      // A short stem can still be rescued by its path: "abc.exe" is accepted under a "steamapps"
      // folder but not without a path. The same goes for "pool" and "ninja".
      accepted =
          long_enough(s) ||
          (path && (in_launcher_folder(*path) || path_names_game(*path, game_name(db, app_id))));
    }
    if (accepted) return app_id;
  }
  return std::nullopt;
}

}  // namespace corvel::process_scanner
