/*
 * Checks the text made for a game's config file and the way that file is put on disk. The text is
 * compared whole, so order, indentation and number format are all fixed here. The write tests work
 * in a temporary folder and compare its contents before and after.
 */
#include <gtest/gtest.h>

#include "helpers.hpp"
#include "integrations/game_cfg.hpp"

namespace corvel::integrations {
namespace {
using namespace testing;

TEST(GameCfg, GoldenText) {
  // The duplicate "provider" comes out twice, in the order given. The values run throttle, buffer,
  // heartbeat, timeout, while the text starts with the timeout.
  GsiSpec spec{{"provider", "player_state", "provider"}, 0.1f, 0.0f, 30.0f, 5.0f};
  EXPECT_EQ(cfg_text("cs2", 38291, "abc123", spec),
            "\"Corvel\"\n"
            "{\n"
            "  \"uri\" \"http://127.0.0.1:38291/gsi/cs2\"\n"
            "  \"timeout\" \"5.0\"\n"
            "  \"buffer\" \"0.0\"\n"
            "  \"throttle\" \"0.1\"\n"
            "  \"heartbeat\" \"30.0\"\n"
            "  \"auth\"\n"
            "  {\n"
            "    \"token\" \"abc123\"\n"
            "  }\n"
            "  \"data\"\n"
            "  {\n"
            "    \"provider\" \"1\"\n"
            "    \"player_state\" \"1\"\n"
            "    \"provider\" \"1\"\n"
            "  }\n"
            "}\n");
  // An empty list still writes the block with its braces.
  EXPECT_NE(cfg_text("x", 1, "t", {}).find("  \"data\"\n  {\n  }\n}\n"), std::string::npos);
}

// 2.25 and 0.25 are exact in binary, so they are true ties and go to the even digit: 2.2 and 0.2.
TEST(GameCfg, NumbersToTheNearestTenthTiesToEven) {
  const std::pair<float, const char*> cases[] = {
      {0.1f, "0.1"},         {0.0f, "0.0"},  {5.0f, "5.0"},  {120.0f, "120.0"},
      {2.25f, "2.2"},        {2.75f, "2.8"}, {0.25f, "0.2"}, {0.35f, "0.3"},  // 0.35f is below .35
      {0.05f, "0.1"},  // 0.05f lies just above 0.05
      {9.95f, "9.9"},  // 9.95f lies just below 9.95
      {1.0e6f, "1000000.0"},
  };
  for (auto [value, text] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(format_tenth(value), text);
  }
}

TEST(GameCfg, WriteReplacesALinkAndLeavesNoTempFile) {
  TempDir dir;
  const fs::path victim = dir.path() / "victim.txt";
  write_text(victim, "keep me");
  const fs::path cfg = dir.path() / cfg_file_name("cs2");
  fs::create_symlink(victim, cfg);

  ASSERT_TRUE(write_game_file(cfg, "new text"));
  EXPECT_FALSE(fs::is_symlink(cfg));
  EXPECT_EQ(read_text(cfg), "new text");
  EXPECT_EQ(file_mode(cfg), 0600);
  EXPECT_EQ(read_text(victim), "keep me");
  // The link's old target and the new config make two entries; a leftover temporary file would be
  // a third.
  EXPECT_EQ(tree(dir.path()).size(), 2u);
}

TEST(GameCfg, FailedWriteNamesTheOsErrorAndLeavesTheTree) {
  TempDir dir;
  const fs::path cfg = dir.path() / cfg_file_name("cs2");
  fs::create_directories(cfg / "inside");  // a folder at the name cannot be replaced
  auto before = tree(dir.path());
  auto result = write_game_file(cfg, "text");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Is a directory (os error 21)");
  EXPECT_EQ(tree(dir.path()), before);
}

}  // namespace
}  // namespace corvel::integrations
