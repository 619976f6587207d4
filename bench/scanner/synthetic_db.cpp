/*
 * Generates the JSON text of a games database from fixed counts and a seeded generator. The app
 * table comes first; the win32, darwin and linux tables then map an executable name to a list of
 * pattern and app id pairs that point back into it. One Rng serves the whole build, so adding,
 * removing or moving a draw changes the words and hashes after it. Along the way a few sample
 * arguments and paths are collected for the callers that imitate running games.
 */
#include "synthetic_db.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace corvel::bench {
namespace {

// Figures of the full database.
constexpr int kApps = 10444;
constexpr int kApps18 = 1588;
constexpr int kNoIcon = 15;
constexpr int kNoCover = 2850;
constexpr int kNoSteam = 288;
constexpr int kTabSteam = 5;
constexpr int kDarwinOnlyApps = 2;
constexpr int kWinNames = 10129;
constexpr int kWinNamesWithoutExe = 13;
// With 10129 names, 11128 entries come out as one list of 195, 805 lists of two and 9323 lists of
// one: 195 + 1610 + 9323.
constexpr int kWinEntries = 11128;
constexpr int kWinBare = 1850;
constexpr int kWinLaunchers = 4;
constexpr int kLongestList = 195;
constexpr int kTwoFolders = 63;
constexpr int kDeepFolders = 51;
constexpr int kSameAppTwice = 147;

// A xorshift generator. The fixed seed makes each call of synthetic_db start from the same state;
// a state of zero would yield nothing but zeros.
struct Rng {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // A value from 0 to n - 1; n must be positive.
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

const char* const kWords[] = {"shadow", "iron",  "star",   "quest", "legend", "dragon",   "night",
                              "empire", "storm", "rogue",  "craft", "tales",  "frontier", "war",
                              "space",  "dead",  "hunter", "dark",  "souls",  "racing",   "city",
                              "island", "zero",  "blade",  "sky",   "tower",  "dungeon",  "royal"};

std::string word(Rng& r) {
  return kWords[r.below(std::size(kWords))];
}

std::string hex32(Rng& r) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 32; ++i) s += d[r.below(16)];
  return s;
}

// Ids follow from the index alone, so the tables can refer to an app without a lookup. Index 0
// gives 300000000000000000 and index 1588, the first of the longer ones, gives
// 1000000000166309652.
std::string app_id(int k) {
  // 18-digit ids first, then 19-digit ones.
  if (k < kApps18) return std::to_string(300000000000000000ull + 7919ull * k);
  return std::to_string(1000000000000000000ull + 104729ull * k);
}

}  // namespace

SyntheticDb synthetic_db() {
  Rng r;
  SyntheticDb out;
  // ordered_json keeps the order of insertion, so the text follows the order in which it is built
  // here.
  nlohmann::ordered_json apps = nlohmann::ordered_json::object();
  // Kept for the win32 table, which uses an app's name as its folder. The index at the end makes
  // each name unique.
  std::vector<std::string> names(kApps);
  for (int k = 0; k < kApps; ++k) {
    names[k] = word(r) + " " + word(r) + " " + std::to_string(k);
    nlohmann::ordered_json a;
    a["n"] = names[k];
    a["i"] = k < kNoIcon ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(hex32(r));
    a["c"] = k % 4 == 1 && k / 4 < kNoCover ? nlohmann::ordered_json(nullptr)
                                            : nlohmann::ordered_json(hex32(r));
    // Hits k = 7, 43, 79 and so on up to 10339, which makes 288 apps with a null here.
    if (k % 36 == 7 && k / 36 < kNoSteam)
      a["s"] = nullptr;
    else
      a["s"] = std::to_string(10 + k * 97) + (k % 2000 == 3 && k / 2000 < kTabSteam ? "\t" : "");
    apps[app_id(k)] = std::move(a);
  }

  // win32: one long list, then 805 names of two entries, the rest of one.
  nlohmann::ordered_json win32 = nlohmann::ordered_json::object();
  // The last two apps, 10442 and 10443, are left out of the win32 table and are named by the
  // darwin table alone.
  const int win_apps = kApps - kDarwinOnlyApps;
  int app = 0, entries = 0, bare = 0, launchers = 0, deep = 0, two = 0, same = 0;
  for (int n = 0; n < kWinNames; ++n) {
    const bool no_exe = n < kWinNamesWithoutExe;
    const std::string stem = word(r) + word(r) + std::to_string(n);
    const std::string exe = no_exe ? stem + ".bin" : stem + ".exe";
    const int remaining_names = kWinNames - n - 1;
    int count = n == 0 ? kLongestList : 1;
    // Gives two entries while more are left than one per remaining name. At n = 1, 10932 would be
    // left for 10127 names; each pair narrows that gap of 805 by one, so n = 1 to 805 get two.
    if (n > 0 && kWinEntries - entries - count > remaining_names) count = 2;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int e = 0; e < count; ++e, ++entries) {
      // Some pairs name the same app twice, under different patterns.
      const bool again = count == 2 && e == 1 && same < kSameAppTwice;
      same += again;
      // app has already moved on after the first entry, so app - 1 is the same app again.
      // Otherwise app counts up and wraps at win_apps, so each of those apps is named at least
      // once.
      const int id = again ? (app - 1) % win_apps : app++ % win_apps;
      std::string pattern;
      // Takes n = 997, 1994, 2991 and 3988, after which the limit is reached.
      if (launchers < kWinLaunchers && n > 0 && n % 997 == 0 && e == 0) {
        pattern = ">" + exe;
        ++launchers;
      } else if (bare < kWinBare && n % 5 == 1 && e == 0) {
        // The executable name without a folder, for n = 1, 6, 11 and so on until kWinBare is
        // reached.
        pattern = exe;
        ++bare;
      } else {
        std::string folder = names[id];
        for (auto& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (two < kTwoFolders && n % 150 == 4) {
          pattern = folder + "/bin/" + exe;
          ++two;
        } else if (deep < kDeepFolders && n % 190 == 9) {
          pattern = folder + "/binaries/win64/shipping/" + exe;
          ++deep;
        } else {
          // The suffix keeps the second pattern different from the first when both name the same
          // app.
          pattern = (e == 1 ? folder + " x64/" : folder + "/") + exe;
        }
        // Collects n = 20, 170, 320 and so on, up to 64 arguments. The list must not stay empty,
        // since the fake process tree takes an index modulo its size.
        if (out.win32_game_args.size() < 64 && n % 150 == 20 && e == 0)
          out.win32_game_args.push_back("C:\\Program Files\\Games\\" + pattern);
      }
      // On an array, this pushes a nested array of two strings, not an object member.
      list.push_back({pattern, app_id(id)});
    }
    win32[exe] = std::move(list);
  }

  nlohmann::ordered_json darwin = nlohmann::ordered_json::object();
  for (int n = 0; n < 64; ++n) {
    const std::string exe = word(r) + "mac" + std::to_string(n);
    const int id = n < kDarwinOnlyApps ? win_apps + n : n * 131;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // Names 0 to 2 get a ">" entry and a plain one, 3 and 4 the ">" entry alone, 5 to 8 a bundle
    // path, and the rest a plain name.
    if (n < 5) list.push_back({">" + exe, app_id(id)});
    if (n >= 5 && n < 9) list.push_back({exe + ".app/contents/macos/" + exe, app_id(id)});
    if (n >= 9 || n < 3) list.push_back({exe, app_id(id)});
    darwin[exe] = std::move(list);
  }

  nlohmann::ordered_json linux_table = nlohmann::ordered_json::object();
  for (int n = 0; n < 8; ++n) {
    const std::string exe = word(r) + "_linux" + std::to_string(n);
    const int id = 500 + n * 1009;
    // The sample path below ends in bin/x64/ and the name, so it fits both the plain and the
    // folder form.
    const std::string pattern = n < 5 ? exe : "bin/x64/" + exe;
    linux_table[exe] = nlohmann::ordered_json::array({{pattern, app_id(id)}});
    out.linux_game_paths.push_back("/home/user/.local/share/Steam/steamapps/common/G" +
                                   std::to_string(n) + "/bin/x64/" + exe);
  }

  nlohmann::ordered_json doc;
  doc["apps"] = std::move(apps);
  doc["exe"] = {{"win32", std::move(win32)},
                {"darwin", std::move(darwin)},
                {"linux", std::move(linux_table)}};
  out.text = doc.dump();
  return out;
}

}  // namespace corvel::bench
