/*
 * Exercises installing, removing, listing, locating and verifying integrations against a temporary
 * home with a small Steam library in it. An install goes from JSON through read_install_request to
 * integration_install_gsi, which writes a file into the game's folder and records it both in the
 * global CONFIG and in integrations.json. Because CONFIG and RECEIVER_RUNNING outlive a single
 * test, the fixture resets the state before and after each one. The reader, id and signature tests
 * need no fixture.
 */
#include "integrations/commands.hpp"

#include <gtest/gtest.h>

#include "../minisign/signing.hpp"
#include "helpers.hpp"
#include "integrations/game_cfg.hpp"

namespace corvel::integrations {
namespace {
using namespace testing;
using nlohmann::json;

// A request that reads and installs without error; tests alter single members to reach one rule at
// a time. The inner braces of blocks become a JSON array because they hold plain strings, not key
// and value pairs.
json request_json() {
  return json{{"integrationId", "cs2"},    {"steamAppId", "730"},
              {"cfgDir", "game/csgo/cfg"}, {"blocks", {"provider", "player_state"}},
              {"throttle", 0.1},           {"buffer", 0.0},
              {"heartbeat", 30},           {"timeout", 5}};
}

InstallGsiRequest request() {
  // Dereferenced unchecked, which holds only while request_json stays readable.
  return *read_install_request(request_json());
}

// A home with a Steam root holding app 730 in "cs" (with game/csgo/cfg), and a config folder.
class Commands : public ::testing::Test {
 protected:
  // The reset comes first so that nothing recorded by an earlier test is left, and the folders
  // exist before init runs. The token is copied afterwards because the tests need it to rebuild
  // the expected file text.
  void SetUp() override {
    reset_for_tests();
    const fs::path root = dir.path() / "home/.local/share/Steam";
    // The installdir value names the folder under steamapps/common, so app 730 leads to the game
    // path set next.
    write_text(root / "steamapps/appmanifest_730.acf", R"("AppState" { "installdir" "cs" })");
    game = root / "steamapps/common/cs";
    fs::create_directories(game / "game/csgo/cfg");
    write_text(game / "game/csgo/cfg/config.cfg", "bind x y\n");
    write_text(game / "afile", "x");
    init(host);
    token = CONFIG.lock()->token;
  }
  void TearDown() override { reset_for_tests(); }

  fs::path cfg_dir() const { return game / "game/csgo/cfg"; }
  fs::path cfg_file(const std::string& id = "cs2") const { return cfg_dir() / cfg_file_name(id); }
  fs::path config_file() const { return dir.path() / "config/integrations.json"; }

  // The order matters: env and host are initialised from dir, and members are built in declaration
  // order. Destruction runs the other way, so HOME is dealt with before the folder goes.
  TempDir dir;
  ScopedEnv env{"HOME", (dir.path() / "home").string()};
  Host host = host_in(dir.path() / "config");
  fs::path game;
  std::string token;
};

// Each case breaks one thing in the request and expects the exact error text. A bare array is read
// by position and needs all eight elements, so seven are refused by length.
TEST(InstallRequest, ReaderDescribesWhatItCannotRead) {
  auto without = [](const char* key) {
    json j = request_json();
    j.erase(key);
    return j;
  };
  auto with = [](const char* key, json v) {
    json j = request_json();
    j[key] = std::move(v);
    return j;
  };
  const std::pair<json, const char*> cases[] = {
      {json("x"), "invalid type: string \"x\", expected struct InstallGsiRequest"},
      {json(5), "invalid type: integer `5`, expected struct InstallGsiRequest"},
      {json(nullptr), "invalid type: null, expected struct InstallGsiRequest"},
      {json::array({1, 2, 3, 4, 5, 6, 7}),
       "invalid length 7, expected struct InstallGsiRequest with 8 elements"},
      {without("timeout"), "missing field `timeout`"},
      {without("integrationId"), "missing field `integrationId`"},
      {with("steamAppId", 730), "invalid type: integer `730`, expected a string"},
      {with("blocks", "provider"), "invalid type: string \"provider\", expected a sequence"},
      {with("blocks", json::array({1})), "invalid type: integer `1`, expected a string"},
      {with("throttle", "1"), "invalid type: string \"1\", expected f32"},
      {with("buffer", true), "invalid type: boolean `true`, expected f32"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(value.dump());
    auto r = read_install_request(value);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), text);
  }
  // The positional form follows the field order, and integers are accepted for the float fields.
  // 4.5 has an exact float value, so comparing with == is sound.
  auto as_array = read_install_request(json::array({"cs2", "730", "cfg", {"a"}, 1, 2, 3, 4.5}));
  ASSERT_TRUE(as_array);
  EXPECT_EQ(as_array->timeout, 4.5f);
  // Unknown members are ignored.
  EXPECT_TRUE(read_install_request(with("extra", 1)));
}

// The two long ids mark the limit: 26 letters and 6 digits make 32 characters and pass, one digit
// more fails. Hyphen and underscore are allowed, but not as the first character.
TEST(ValidId, Rule) {
  for (const char* id : {"a", "0", "cs2-hud_1", "abcdefghijklmnopqrstuvwxyz012345"}) {
    EXPECT_TRUE(valid_id(id)) << id;
  }
  for (const char* id :
       {"", "-a", "_a", "Abc", "a.b", "a/b", "abcdefghijklmnopqrstuvwxyz0123456"}) {
    EXPECT_FALSE(valid_id(id)) << id;
  }
}

TEST_F(Commands, RefusalsLeaveEverythingAsItWas) {
  // This puts a folder where the file for the id "dir" would go. That case passes every check on
  // the request and fails only at the write, which must leave no temp file either.
  fs::create_directories(cfg_dir() / (cfg_file_name("dir") + "/inside"));
  const std::string bad_blocks_33(33, 'a');
  struct Case {
    const char* name;
    std::function<void(InstallGsiRequest&)> change;
    std::string text;
  };
  const std::string bad_id = "Invalid integration id.", bad_app = "Invalid Steam app id.",
                    bad_dir = "Invalid config folder.", bad_blocks = "Invalid data blocks.";
  // The case with both ids bad fixes the order: the integration id is judged before the app id.
  // The 13-digit app id is refused although its value is 730, so the length of the text counts.
  // The NUL case is four bytes long, but a C call would stop at the NUL and see "..", the parent
  // folder.
  const Case cases[] = {
      {"id of 33", [](auto& r) { r.integration_id = std::string(33, 'a'); }, bad_id},
      {"id with hyphen first", [](auto& r) { r.integration_id = "-cs"; }, bad_id},
      {"id with capital", [](auto& r) { r.integration_id = "Cs2"; }, bad_id},
      {"id and app id both bad",
       [](auto& r) {
         r.integration_id = "_";
         r.steam_app_id = "x";
       },
       bad_id},
      {"empty app id", [](auto& r) { r.steam_app_id = ""; }, bad_app},
      {"13 digits", [](auto& r) { r.steam_app_id = "0000000000730"; }, bad_app},
      {"12a", [](auto& r) { r.steam_app_id = "12a"; }, bad_app},
      {"./cfg", [](auto& r) { r.cfg_dir = "./cfg"; }, bad_dir},
      {"lone dot", [](auto& r) { r.cfg_dir = "."; }, bad_dir},
      {"../cfg", [](auto& r) { r.cfg_dir = "../cfg"; }, bad_dir},
      {"cfg/../x", [](auto& r) { r.cfg_dir = "cfg/../x"; }, bad_dir},
      {"absolute", [](auto& r) { r.cfg_dir = "/etc"; }, bad_dir},
      {"empty folder", [](auto& r) { r.cfg_dir = ""; }, bad_dir},
      {"NUL that would cut to ..", [](auto& r) { r.cfg_dir = std::string("..\0x", 4); }, bad_dir},
      {"no blocks", [](auto& r) { r.blocks = {}; }, bad_blocks},
      {"17 blocks", [](auto& r) { r.blocks = std::vector<std::string>(17, "a"); }, bad_blocks},
      {"empty block",
       [](auto& r) {
         r.blocks = {"provider", ""};
       },
       bad_blocks},
      {"block of 33", [&](auto& r) { r.blocks = {bad_blocks_33}; }, bad_blocks},
      {"block with digit", [](auto& r) { r.blocks = {"player2"}; }, bad_blocks},
      {"block with capital", [](auto& r) { r.blocks = {"Player"}; }, bad_blocks},
      {"app not in Steam", [](auto& r) { r.steam_app_id = "570"; },
       "The game isn't installed through Steam on this computer."},
      {"missing config folder", [](auto& r) { r.cfg_dir = "game/dota/cfg"; },
       "The game's config folder wasn't found. Try verifying the game files in Steam."},
      {"config folder is a file", [](auto& r) { r.cfg_dir = "afile"; },
       "The game's config folder wasn't found. Try verifying the game files in Steam."},
      {"a folder at the file's name", [](auto& r) { r.integration_id = "dir"; },
       "Couldn't write to the game's folder: Is a directory (os error 21)"},
  };
  // Taken after the obstructing folder is made, so that folder belongs to the state every refusal
  // must preserve.
  const auto before = tree(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh request per case keeps one change from leaking into the next.
    InstallGsiRequest req = request();
    c.change(req);
    auto result = integration_install_gsi(host, req);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.text);
    EXPECT_EQ(tree(dir.path()), before);
    // A refusal must leave no trace in memory either: no entry is recorded and the receiver is not
    // started.
    EXPECT_TRUE(CONFIG.lock()->installed.empty());
    EXPECT_FALSE(RECEIVER_RUNNING.load());
  }
}

TEST_F(Commands, ReadOnlyConfigFolderIsRefusedWithTheOsError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  // Read and execute still let the folder be found and entered, so the refusal comes from creating
  // the file and not from the missing-folder check.
  fs::permissions(cfg_dir(), fs::perms::owner_read | fs::perms::owner_exec);
  const auto before = tree(dir.path());
  auto result = integration_install_gsi(host, request());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Couldn't write to the game's folder: Permission denied (os error 13)");
  EXPECT_EQ(tree(dir.path()), before);
}

TEST_F(Commands, InstallWritesTheFileAndRecordsIt) {
  json j = request_json();
  // Doubled slashes, an inner dot and a trailing slash are dropped, so the path equals cfg_file().
  // A dot at the start, as in ./cfg, is refused in the table above.
  j["cfgDir"] = "game//csgo/./cfg/";
  // The four numbers are clamped, not refused: throttle 0 becomes 0.1, buffer -1 becomes 0,
  // heartbeat becomes 120 and timeout 0.5 becomes 1. 1e39 is beyond the float range of about
  // 3.4e38, hence the infinity.
  j["throttle"] = 0;
  j["buffer"] = -1;
  j["heartbeat"] = 1e39;  // an infinity lands on the upper bound
  j["timeout"] = 0.5;
  auto result = integration_install_gsi(host, *read_install_request(j));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->cfg_path, cfg_file().string());
  EXPECT_EQ(result->port, 38291);
  EXPECT_EQ(result->to_json().dump(),
            R"({"cfgPath":")" + cfg_file().string() + R"(","port":38291})");

  const GsiSpec spec{{"provider", "player_state"}, 0.1f, 0.0f, 120.0f, 1.0f};
  EXPECT_EQ(read_text(cfg_file()), cfg_text("cs2", 38291, token, spec));
  // The file contains the token, so only its owner may read it.
  EXPECT_EQ(file_mode(cfg_file()), 0600);
  Installed expected{"730", cfg_file().string(), spec};
  EXPECT_EQ(CONFIG.lock()->installed.at("cs2"), expected);
  // The copy on disk is parsed again, because matching memory alone would not show that the entry
  // was saved.
  auto saved = parse_config(read_text(config_file()));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->installed.at("cs2"), expected);
  EXPECT_EQ(saved->token, token);
  // Only the new file appeared in the game's folder: no temp file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(cfg_dir()), fs::directory_iterator()), 2);

  // Clamps at the other ends.
  j["throttle"] = 100;
  // Together with the throttle of 100 these land on 5, 2, 120 and 1; -1e39 becomes minus infinity
  // and takes the lower bound.
  j["buffer"] = 3;
  j["heartbeat"] = 1000;
  j["timeout"] = -1e39;
  ASSERT_TRUE(integration_install_gsi(host, *read_install_request(j)));
  EXPECT_EQ(CONFIG.lock()->installed.at("cs2").spec,
            (GsiSpec{spec.blocks, 5.0f, 2.0f, 120.0f, 1.0f}));
}

// The link itself must be replaced. Opening the path for writing would follow it and overwrite the
// file it points to.
TEST_F(Commands, InstallReplacesAPlantedLinkWithoutTouchingItsTarget) {
  const fs::path victim = dir.path() / "victim";
  write_text(victim, "precious");
  fs::create_symlink(victim, cfg_file());
  ASSERT_TRUE(integration_install_gsi(host, request()));
  EXPECT_FALSE(fs::is_symlink(cfg_file()));
  EXPECT_EQ(read_text(victim), "precious");
}

TEST_F(Commands, ReinstallReplacesTheEntryAndLeavesAnEarlierFile) {
  ASSERT_TRUE(integration_install_gsi(host, request()));
  // The folder has to exist beforehand, since an install refuses a missing config folder.
  fs::create_directories(game / "other");
  InstallGsiRequest moved = request();
  moved.cfg_dir = "other";
  moved.blocks = {"map"};
  auto result = integration_install_gsi(host, moved);
  ASSERT_TRUE(result);
  EXPECT_TRUE(fs::exists(cfg_file()));  // no longer referred to, but left alone
  // The id is the key, so the second install overwrites the entry with the new path instead of
  // adding another.
  EXPECT_EQ(CONFIG.lock()->installed.at("cs2").cfg_path, result->cfg_path);
  EXPECT_EQ(CONFIG.lock()->installed.size(), 1u);
}

TEST_F(Commands, UninstallForgetsAndDeletesOnlyOurFile) {
  ASSERT_TRUE(integration_install_gsi(host, request()));
  // A second integration sits in the same folder, so removing cs2 has something it must leave
  // alone, and hud is then used for the changed path.
  InstallGsiRequest second = request();
  second.integration_id = "hud";
  ASSERT_TRUE(integration_install_gsi(host, second));

  ASSERT_TRUE(integration_uninstall_gsi(host, "cs2"));
  EXPECT_FALSE(fs::exists(cfg_file()));
  EXPECT_EQ(CONFIG.lock()->installed.count("cs2"), 0u);
  EXPECT_EQ(parse_config(read_text(config_file()))->installed.count("cs2"), 0u);

  // A stored path whose file name is not ours is not deleted.
  CONFIG.lock()->installed.at("hud").cfg_path = (cfg_dir() / "config.cfg").string();
  // The call still succeeds: the entry's path now points to the game's own config.cfg, which must
  // survive.
  ASSERT_TRUE(integration_uninstall_gsi(host, "hud"));
  EXPECT_TRUE(fs::exists(cfg_dir() / "config.cfg"));

  // Not installed: still answers and still saves.
  fs::remove(config_file());
  ASSERT_TRUE(integration_uninstall_gsi(host, "never"));
  EXPECT_TRUE(fs::exists(config_file()));

  // The capital letter breaks the id rule, so this is refused, whereas the well-formed but unknown
  // "never" above is accepted.
  auto refused = integration_uninstall_gsi(host, "Bad");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Invalid integration id.");
}

TEST_F(Commands, StateReportsEntriesAndWhetherTheirFilesExist) {
  EXPECT_EQ(integrations_state().dump(),
            R"({"port":38291,"receiverRunning":false,"installed":{}})");
  ASSERT_TRUE(integration_install_gsi(host, request()));
  InstallGsiRequest second = request();
  // Installed second, yet expected first below: entries come out in key order, not in order of
  // installation.
  second.integration_id = "a";
  ASSERT_TRUE(integration_install_gsi(host, second));
  fs::remove(cfg_file("a"));
  fs::create_directory(cfg_file("a"));  // a folder at the path is no file
  auto state = integrations_state();
  EXPECT_EQ(state["installed"].begin().key(), "a");
  EXPECT_EQ(state["installed"]["a"]["cfgPresent"], false);
  EXPECT_EQ(state["installed"]["cs2"].dump(),
            R"({"steamAppId":"730","cfgPath":")" + cfg_file().string() + R"(","cfgPresent":true})");
}

// Ids are matched as text, so "0730" does not find app 730 despite having the same numeric value.
// Malformed ids give an empty result, not an error.
TEST_F(Commands, LocateGame) {
  EXPECT_EQ(integration_locate_game("730"), game.string());
  EXPECT_EQ(integration_locate_game("0730"), std::nullopt);
  EXPECT_EQ(integration_locate_game("abc"), std::nullopt);
  EXPECT_EQ(integration_locate_game("1234567890123"), std::nullopt);
}

// Both signature forms, legacy and not, must hold for exactly one pairing of content and key. One
// added byte, another key or an unreadable key each give false.
TEST(Verify, UnderTheGivenKey) {
  const std::string key = corvel::testing::raw_key("integration");
  const std::string content = "export default {}\n";
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy);
    const std::string sig = corvel::testing::minisign_sign("integration", content, legacy);
    EXPECT_TRUE(integration_verify(content, sig, key));
    EXPECT_FALSE(integration_verify(content + "x", sig, key));
    EXPECT_FALSE(integration_verify(content, sig, corvel::testing::raw_key("integration-other")));
    EXPECT_FALSE(integration_verify(content, sig, "not a key"));
    // Under the build's own key it holds only when the build bakes in this very key.
    EXPECT_EQ(integration_verify(content, sig), integration_key() == key);
  }
  EXPECT_FALSE(integration_verify(content, "", key));
  EXPECT_FALSE(integration_verify(content, "garbage", key));
  // A minisign public key is 42 bytes (2 for the algorithm, 8 for the key id, 32 for the key), and
  // base64 turns 42 bytes into 56 characters without padding.
  EXPECT_EQ(integration_key().size(), 56u);
}

}  // namespace
}  // namespace corvel::integrations
