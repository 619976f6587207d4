/*
 * Matches process entries against the games database and starts Steam games by URL. find_games
 * builds one view per process from its executable link and first argument, then tries the process
 * name and each further thread name against that view through match_entry. Each app id is reported
 * once per scan, under the first name that led to it. Ids travel as string views, so the database
 * has to stay in place for the whole scan.
 */
#include "process_scanner/process_scanner.hpp"

#include <algorithm>
#include <unordered_set>

#include "process_scanner/matching.hpp"
#include "process_scanner/text.hpp"
#include "shell/process.hpp"

namespace corvel::process_scanner {
namespace {

bool is_exe_name(std::string_view s) {
  // Expects lower-case text: "GAME.EXE" is refused as it stands, so callers normalize or lower it
  // first.
  return s.size() >= 4 && s.ends_with(".exe");
}

std::string_view after_last_slash(std::string_view s) {
  const auto slash = s.rfind('/');
  return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

// What a process's executable link and first argument say, shared by all its threads.
struct ProcessView {
  std::optional<std::string> exe_path;         // normalized
  // Outlives the normalized argument it was matched from, so the id must point into the database
  // and not into the text passed to match_in.
  std::optional<std::string_view> by_cmdline;  // app id found through a Windows first argument
};

ProcessView view_of(const Db& db, const ProcessEntry& p) {
  ProcessView v;
  if (p.exe) v.exe_path = normalize(utf8_lossy(*p.exe));
  if (!p.cmdline.empty()) {
    const std::string first = normalize(utf8_lossy(p.cmdline.front()));
    if (is_exe_name(first)) {
      const auto file = after_last_slash(first);
      v.by_cmdline = match_in(db, "win32", file, file, std::string_view{first});
    }
  }
  return v;
}

std::optional<std::string_view> match_entry(const Db& db, const ProcessView& v,
                                            std::string_view lower_name) {
  // A Windows first argument outranks the executable link, since under Wine that link names the
  // loader and not the game.
  if (v.by_cmdline) return v.by_cmdline;
  // Linux cuts short names to 15 bytes, so "averylonggame.exe" arrives as "averylonggame.e" and
  // skips this step. A failed win32 lookup falls through to the linux table.
  if (is_exe_name(lower_name)) {
    if (auto id = match_in(db, "win32", lower_name, lower_name, std::nullopt)) return id;
  }
  // The link gives the file name and path, while the short name goes along as the process name.
  // Without a readable link the short name has to serve as both.
  if (v.exe_path)
    return match_in(db, "linux", after_last_slash(*v.exe_path), lower_name,
                    std::string_view{*v.exe_path});
  return match_in(db, "linux", lower_name, lower_name, std::nullopt);
}

}  // namespace

std::vector<DetectedGame> find_games(const Db& db, const std::vector<ProcessEntry>& processes) {
  std::vector<DetectedGame> games;
  std::unordered_set<std::string_view> reported;
  for (const auto& p : processes) {
    const ProcessView view = view_of(db, p);
    // The process itself, then its further threads, each under its own short name.
    auto consider = [&](const std::string& raw_name) {
      // This copy keeps its case for exe_name; only the lowered copy is matched.
      const std::string name = utf8_lossy(raw_name);
      const auto id = match_entry(db, view, to_lower(name));
      if (!id) return;
      const auto app = db.apps.find(*id);
      if (app == db.apps.end()) return;
      // insert reports false for an id already present, so a game with several processes or
      // threads yields one entry.
      if (!reported.insert(*id).second) return;
      games.push_back(
          {app->second.n, name, std::string(*id), app->second.i, app->second.c, app->second.s});
    };
    consider(p.name);
    for (const auto& t : p.thread_names) consider(t);
  }
  return games;
}

std::vector<DetectedGame> get_running_games() {
  auto processes = read_processes("/proc");
  return find_games(db(), processes);
}

nlohmann::ordered_json to_json(const DetectedGame& g) {
  auto opt = [](const std::optional<std::string>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["name"] = g.name;
  j["exe_name"] = g.exe_name;
  j["id"] = g.id;
  j["icon"] = opt(g.icon);
  j["cover"] = opt(g.cover);
  j["steam_app_id"] = opt(g.steam_app_id);
  return j;
}

nlohmann::ordered_json to_json(const std::vector<DetectedGame>& games) {
  auto j = nlohmann::ordered_json::array();
  for (const auto& g : games) j.push_back(to_json(g));
  return j;
}

bool is_launchable_steam_app_id(std::string_view id) {
  // all_of is true for an empty range, so the separate empty test is what rejects an empty id.
  return !id.empty() && id.size() <= 10 &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::expected<void, std::string> launch_steam_app(std::string_view id) {
  if (!is_launchable_steam_app_id(id)) return std::unexpected("invalid steam app id");
  return shell::open_url("steam://run/" + std::string(id));
}

}  // namespace corvel::process_scanner
