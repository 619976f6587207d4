/*
 * Runs find_games on hand-written process entries and a small JSON database, with no real
 * processes involved. A process can match through its first argument, exe link, own name or a
 * thread's name, and whether the match counts depends on its path and on how far the bare name is
 * trusted. The table of shapes tests one process at a time; later tests cover several processes at
 * once, the JSON output and the name rules themselves.
 */
#include <gtest/gtest.h>

#include "process_scanner/matching.hpp"
#include "process_scanner/process_scanner.hpp"

namespace corvel::process_scanner {
namespace {

// One app per rule, ids ending in the rule's number.
constexpr const char* kDb = R"({"apps": {
  "1000000000000000001": {"n": "Mega Quest: Part 2", "i": "0123456789abcdef0123456789abcdef", "c": "fedcba9876543210fedcba9876543210", "s": "4242"},
  "1000000000000000002": {"n": "Zap Attack", "i": null, "c": null, "s": null},
  "1000000000000000003": {"n": "Some Game", "i": null, "c": null, "s": "300"},
  "1000000000000000004": {"n": "Retro Pack", "i": null, "c": null, "s": null},
  "1000000000000000005": {"n": "Night Walk", "i": null, "c": null, "s": null},
  "1000000000000000006": {"n": "Alphabet Quest", "i": null, "c": null, "s": null},
  "1000000000000000007": {"n": "Pool Party Deluxe", "i": null, "c": null, "s": null},
  "1000000000000000008": {"n": "Redist Game", "i": null, "c": null, "s": null},
  "1000000000000000009": {"n": "Tab Game", "i": null, "c": null, "s": "12345\t"},
  "1000000000000000010": {"n": "Alpha", "i": null, "c": null, "s": null},
  "1000000000000000011": {"n": "Beta", "i": null, "c": null, "s": null},
  "1000000000000000012": {"n": "Zap", "i": null, "c": null, "s": null},
  "1000000000000000013": {"n": "Native Zapper", "i": null, "c": null, "s": null}
},
"exe": {
  "win32": {
    "megaquest.exe": [["megaquest.exe", "1000000000000000001"]],
    "zap.exe": [["zap.exe", "1000000000000000002"]],
    "zip.exe": [["zip.exe", "1000000000000000012"]],
    "game.exe": [["some game/bin/game.exe", "1000000000000000003"], ["game.exe", "1000000000000000003"]],
    "dosbox.exe": [[">dosbox.exe", "1000000000000000004"]],
    "nw.exe": [[">nw.exe", "1000000000000000005"]],
    "abc.exe": [["abc game/abc.exe", "1000000000000000006"]],
    "pool.exe": [["pool.exe", "1000000000000000007"]],
    "vcredist_x64.exe": [["vcredist_x64.exe", "1000000000000000008"], ["redist/vcredist_x64.exe", "1000000000000000008"]],
    "shared.exe": [["alpha/shared.exe", "1000000000000000010"], ["shared.exe", "1000000000000000011"]],
    "ghost.exe": [["ghost.exe", "1999999999999999999"]],
    "darwinonly.exe": []
  },
  "darwin": {"macquest": [["macquest", "1000000000000000001"]]},
  "linux": {
    "megaquest": [["megaquest", "1000000000000000001"]],
    "tabgame": [["tabgame", "1000000000000000009"]],
    "zapper": [["zap game/bin/zapper", "1000000000000000013"]],
    "zp": [["zp", "1000000000000000002"]]
  }
}})";

const Db& test_db() {
  // Parsed on first use and then shared read-only. A fault in kDb would give an empty database, so
  // the tests that expect a match would fail together.
  static const Db db = load_db(kDb);
  return db;
}

// One process and the app it must resolve to. The process values are its name, its exe link or
// nullopt when there is none, its arguments and the names of its further threads.
struct Shape {
  const char* what;
  ProcessEntry process;
  const char* id;  // expected app id suffix, "" for no game
};

std::string id(const char* suffix) {
  if (!*suffix) return "";
  std::string s = "1000000000000000000";
  // Overwrites the end of a 19-digit base, so the length stays the same: "3" replaces the last
  // digit and "13" the last two, giving 1000000000000000013.
  return s.replace(s.size() - std::string_view(suffix).size(), std::string::npos, suffix);
}

// Paths match without regard to case or slash direction. In the first row C:\Games\Some
// Game\Bin\Game.EXE ends in the pattern some game/bin/game.exe right after a slash, so app 3 is
// found. In the second row only the bare game.exe entry is left, and the generic stem "game" is
// refused. A short stem such as "zap" needs a library folder or the game's name in the path, so
// c:/tools/zap.exe gives nothing, while c:/zap attack/zap.exe gives app 2.
const Shape kShapes[] = {
    // Windows programs by first argument.
    {"compat layer, path pattern",
     {"Game.EXE", "/usr/bin/wine64-preloader", {"C:\\Games\\Some Game\\Bin\\Game.EXE"}, {}},
     "3"},
    {"generic stem, path elsewhere",
     {"Game.EXE", "/usr/bin/wine64-preloader", {"C:\\Other\\Game.EXE"}, {}},
     ""},
    {"generic stem, by name only", {"game.exe", std::nullopt, {}, {}}, ""},
    {"path pattern must sit on a folder boundary",
     {"x", std::nullopt, {"c:/xsome game/bin/game.exe"}, {}},
     ""},
    {"path equal to the pattern", {"x", std::nullopt, {"some game/bin/game.exe"}, {}}, "3"},
    {"trusted bare name, any folder",
     {"x", std::nullopt, {"Z:\\tmp\\MegaQuest.exe", "-windowed"}, {}},
     "1"},
    {"bare name without folder", {"x", std::nullopt, {"MEGAQUEST.EXE"}, {}}, "1"},
    {"first argument not an exe", {"x", std::nullopt, {"/usr/bin/megaquest.sh"}, {}}, ""},
    {"'.exe' alone is no name", {"x", std::nullopt, {".exe"}, {}}, ""},
    // Short stems need a library folder or the game's name in the path.
    {"3-letter stem under steamapps",
     {"x", std::nullopt, {"D:\\SteamApps\\common\\Z\\zap.exe"}, {}},
     "2"},
    {"3-letter stem under any 'games'",
     {"x", std::nullopt, {"c:/users/me/mygames/zap.exe"}, {}},
     "2"},
    {"3-letter stem, game name in path", {"x", std::nullopt, {"c:/zap attack/zap.exe"}, {}}, "2"},
    {"3-letter stem, plain folder", {"x", std::nullopt, {"c:/tools/zap.exe"}, {}}, ""},
    {"3-letter stem, no path", {"zap.exe", std::nullopt, {}, {}}, ""},
    {"game name of 3 letters never counts", {"x", std::nullopt, {"c:/zap/zip/zip.exe"}, {}}, ""},
    {"'pool' is a short stem", {"pool.exe", std::nullopt, {}, {}}, ""},
    {"'pool' in a library folder", {"x", std::nullopt, {"e:/epic games/pool/pool.exe"}, {}}, "7"},
    // Path patterns reached by name alone need a trusted name.
    {"3-letter path pattern by name", {"abc.exe", std::nullopt, {}, {}}, ""},
    {"3-letter path pattern by path", {"x", std::nullopt, {"c:\\abc game\\abc.exe"}, {}}, "6"},
    // Bundled tools.
    {"bundled tool by name", {"vcredist_x64.exe", std::nullopt, {}, {}}, ""},
    {"bundled tool, bare entry, library folder",
     {"x", std::nullopt, {"c:/steamapps/vcredist_x64.exe"}, {}},
     ""},
    {"bundled tool, path pattern matches",
     {"x", std::nullopt, {"c:/g/redist/vcredist_x64.exe"}, {}},
     "8"},
    // Launchers.
    {"trusted launcher", {"dosbox.exe", std::nullopt, {}, {}}, "4"},
    {"short launcher, no path", {"nw.exe", std::nullopt, {}, {}}, ""},
    {"short launcher, path names the game", {"x", std::nullopt, {"c:/night-walk/nw.exe"}, {}}, "5"},
    {"short launcher, other path", {"x", std::nullopt, {"c:/steamapps/common/nw.exe"}, {}}, ""},
    // First accepted entry wins.
    {"first entry by path", {"x", std::nullopt, {"c:/alpha/shared.exe"}, {}}, "10"},
    {"second entry when the path differs", {"x", std::nullopt, {"c:/beta/shared.exe"}, {}}, "11"},
    {"first entry by trusted name", {"shared.exe", std::nullopt, {}, {}}, "10"},
    {"entry whose app is missing", {"ghost.exe", std::nullopt, {}, {}}, ""},
    // A miss by first argument still tries the name.
    {"name tried after a first-argument miss",
     {"MegaQuest.exe", std::nullopt, {"c:/a/other.exe"}, {}},
     "1"},
    // Native programs.
    {"native by exe link", {"mq-main", "/opt/Mega/MegaQuest", {"./MegaQuest"}, {}}, "1"},
    {"native by name without exe link", {"megaquest", std::nullopt, {}, {}}, "1"},
    {"native path pattern", {"zapper", "/home/u/Zap Game/bin/zapper", {}, {}}, "13"},
    {"native path pattern, other folder", {"zapper", "/usr/bin/zapper", {}, {}}, ""},
    {"native short name, library folder",
     {"zp", "/home/u/.steam/steamapps/common/zp", {}, {}},
     "2"},
    {"darwin table is never consulted", {"macquest", "/Applications/macquest", {}, {}}, ""},
    {"name with an empty entry list", {"darwinonly.exe", std::nullopt, {}, {}}, ""},
    {"thread name matches by name", {"worker", "/usr/bin/nothing", {}, {"MegaQuest.exe"}}, "1"},
};

TEST(FindGames, ProcessShapes) {
  for (const auto& shape : kShapes) {
    SCOPED_TRACE(shape.what);
    // Each shape is scanned alone, so an earlier row cannot supply or hide a result.
    const auto games = find_games(test_db(), {shape.process});
    if (!*shape.id) {
      // The message is evaluated only when the check fails, and then the list has a first element
      // to read.
      EXPECT_TRUE(games.empty()) << games.front().id;
    } else {
      // ASSERT leaves the test on a wrong size, so the index below stays in range.
      ASSERT_EQ(games.size(), 1u);
      EXPECT_EQ(games[0].id, id(shape.id));
    }
  }
}

TEST(FindGames, OneGamePerAppIdNamedAfterTheFirstMatchingEntry) {
  // bash matches nothing. The second process has no match of its own but gives app 1 through its
  // thread MegaQuest.exe. The third and the last are app 1 again and add nothing, and TabGame
  // gives app 9, so two games come out in the order they were met.
  const std::vector<ProcessEntry> ps = {
      {"bash", "/usr/bin/bash", {"bash"}, {}},
      {"wine-main", "/usr/bin/wine", {"wine"}, {"MegaQuest.exe", "MEGAQUEST.EXE"}},
      {"MegaQuest.exe", "/usr/bin/wine", {"C:\\MegaQuest.exe"}, {"MegaQuest.exe"}},
      {"TabGame", "/games/tabgame", {}, {"TabGame", "render"}},
      {"megaquest", "/opt/megaquest", {}, {}},
  };
  const auto games = find_games(test_db(), ps);
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].id, id("1"));
  EXPECT_EQ(games[0].exe_name, "MegaQuest.exe");  // the thread met first, case kept
  EXPECT_EQ(games[1].id, id("9"));
  // The stored tab passes through unchanged. Refusing such an id is left to launch_steam_app.
  EXPECT_EQ(games[1].steam_app_id, "12345\t");
}

TEST(FindGames, NameWithInvalidBytesIsReportedWithReplacementCharacters) {
  // The exe link supplies the match, so the broken name affects only what is reported. The byte FF
  // cannot occur in UTF-8 and becomes U+FFFD, which is EF BF BD.
  const auto games = find_games(test_db(), {{"Mega\xFF", "/opt/megaquest", {}, {}}});
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].exe_name, "Mega\xEF\xBF\xBD");
}

TEST(FindGames, EmptyDatabaseFindsNothing) {
  // The same process would match in the test database, so the empty result comes from the empty Db
  // alone.
  EXPECT_TRUE(find_games(Db{}, {{"megaquest", "/opt/megaquest", {"megaquest"}, {}}}).empty());
}

TEST(DetectedGameJson, HasAllSixKeysInOrder) {
  // The first process matches through its exe link but is reported under its own name, with its
  // capitals. The second has no link and matches by name.
  const auto games = find_games(
      test_db(), {{"MegaQuest", "/opt/megaquest", {}, {}}, {"tabgame", std::nullopt, {}, {}}});
  ASSERT_EQ(games.size(), 2u);
  // Comparing the whole text fixes the key order and shows that absent values are written as null,
  // not left out. The tab in the id is written as the JSON escape \t.
  EXPECT_EQ(
      to_json(games).dump(),
      R"([{"name":"Mega Quest: Part 2","exe_name":"MegaQuest","id":"1000000000000000001",)"
      R"("icon":"0123456789abcdef0123456789abcdef","cover":"fedcba9876543210fedcba9876543210",)"
      R"("steam_app_id":"4242"},)"
      R"({"name":"Tab Game","exe_name":"tabgame","id":"1000000000000000009","icon":null,)"
      R"("cover":null,"steam_app_id":"12345\t"}])");
  // No games must still give an array, not null.
  EXPECT_EQ(to_json(std::vector<DetectedGame>{}).dump(), "[]");
}

TEST(Rules, StemsAndTrust) {
  // The exact count makes an addition to the list, or a removal from it, fail here until this
  // number is changed as well.
  EXPECT_EQ(generic_exe_stems().size(), 56u);
  // Only the ending .exe is cut off. The ending alone leaves an empty stem, and "exe" without a
  // dot stays whole.
  EXPECT_EQ(stem(".exe"), "");
  EXPECT_EQ(stem("game.exe"), "game");
  EXPECT_EQ(stem("exe"), "exe");
  // is_bundled_tool takes a stem, while bare_name_trusted takes a file name, so the ending is
  // added back for the second check.
  for (const char* tool : {"vcredist_x86", "vc_redist.x64", "unitycrashhandler64",
                           "ue4prereqsetup_x64", "ueprereqsetup", "start_protected_game",
                           "mycrashsender", "oalinst", "dotnetfx35", "ue3redist"}) {
    SCOPED_TRACE(tool);
    EXPECT_TRUE(is_bundled_tool(tool));
    EXPECT_FALSE(bare_name_trusted(std::string(tool) + ".exe"));
  }
  // A further character after oalinst is enough to make it a different program.
  EXPECT_FALSE(is_bundled_tool("oalinst2"));
  // Trust is decided on the stem, so a name is refused with or without .exe. The refusal does not
  // spread to longer names: ninja.exe fails, but ninjas.exe below passes.
  for (const char* name : {"ninja.exe", "pool", "abc.exe", "launcher.exe", "crashpad_handler"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(bare_name_trusted(name));
  }
  EXPECT_TRUE(bare_name_trusted("ninjas.exe"));
  // Punctuation and separators do not count in the comparison, so mega-quest part 2 agrees with
  // "Mega Quest: Part 2".
  EXPECT_TRUE(path_names_game("c:/games/mega-quest part 2/x.exe", "Mega Quest: Part 2"));
  // The path contains "zap" twice, but a three-letter title is too short to prove anything.
  EXPECT_FALSE(path_names_game("c:/zap/zap.exe", "Zap"));
}

}  // namespace
}  // namespace corvel::process_scanner
