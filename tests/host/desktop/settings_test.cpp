/*
 * Checks how desktop settings are parsed, written and stored, how an argument list is turned into
 * text, and how a frame colour is validated. Most tests compare pure functions with fixed inputs
 * and exact texts. The save test alone touches the disk: it points XDG_CONFIG_HOME at a folder
 * named after the process id, then goes from path to write, read and parse.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "desktop/desktop_settings.hpp"
#include "desktop/window_manager.hpp"
#include "shell/fs.hpp"

namespace corvel {
namespace {
namespace fs = std::filesystem;

// The return value says whether the text is JSON at all, not whether a setting was found. `[]` and
// `42` therefore count as parsed while changing nothing, and a member of another type keeps its
// earlier value.
TEST(DesktopSettings, ReadsOnlyBooleanMembers) {
  struct Case {
    std::string_view text;
    bool parsed;
    DesktopSettings want;  // starting from {true, false}
  };
  const Case cases[] = {
      {R"({"close_to_tray":"yes","start_minimized":true})", true, {true, true}},
      {R"({"close_to_tray":false})", true, {false, false}},
      {"[]", true, {true, false}},
      {"42", true, {true, false}},
      {R"({"close_to_tray":1,"start_minimized":null})", true, {true, false}},
      {"not json", false, {true, false}},
      {"", false, {true, false}},
      {R"({"close_to_tray":false)", false, {true, false}},
      // A valid object, a NUL byte and more: the whole text is not JSON.
      {std::string_view("{\"close_to_tray\":false}\0 x", 26), false, {true, false}},
  };
  for (const auto& c : cases) {
    // The parser writes into the struct it is given, so each case needs a fresh one. In the first
    // case "yes" leaves close_to_tray at true and the real boolean turns start_minimized on,
    // giving {true, true}.
    DesktopSettings s{true, false};
    EXPECT_EQ(parse_desktop_settings(c.text, s), c.parsed) << c.text;
    // The members are compared after a failed parse too: the cut-off object names close_to_tray as
    // false, yet the struct must still hold true.
    EXPECT_EQ(s.close_to_tray, c.want.close_to_tray) << c.text;
    EXPECT_EQ(s.start_minimized, c.want.start_minimized) << c.text;
  }
}

TEST(DesktopSettings, WritesBothKeysPrettyWithoutTrailingNewline) {
  EXPECT_EQ(format_desktop_settings({false, true}),
            "{\n  \"close_to_tray\": false,\n  \"start_minimized\": true\n}");
}

TEST(DesktopSettings, SaveCreatesPrivateFolderAndRoundTrips) {
  const fs::path root = fs::temp_directory_path() / ("corvel-desk-" + std::to_string(::getpid()));
  // A leftover folder from an earlier process with the same id would spoil the mode and file-count
  // checks below.
  fs::remove_all(root);
  ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  auto path = desktop_settings_path();
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, root / "com.corvel.app" / "desktop_settings.json");
  ASSERT_TRUE(write_desktop_settings(*path, {true, false}));
  struct stat st {};
  ASSERT_EQ(::stat(path->parent_path().c_str(), &st), 0);
  // The mask drops the file-type bits that stat reports along with the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  auto text = shell::read_file(*path, kDesktopSettingsMaxBytes);
  ASSERT_TRUE(text);
  DesktopSettings back;
  ASSERT_TRUE(parse_desktop_settings(*text, back));
  EXPECT_TRUE(back.close_to_tray);
  EXPECT_FALSE(back.start_minimized);
  // No temp file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(path->parent_path()), fs::directory_iterator()),
            1);
  fs::remove_all(root);
}

TEST(ArgvText, QuotesAndEscapes) {
  EXPECT_EQ(format_argv({}), "[]");
  EXPECT_EQ(format_argv({"/usr/bin/corvel", "corvel://dm/42"}),
            R"(["/usr/bin/corvel", "corvel://dm/42"])");
  // The explicit length 5 keeps the NUL and the x; built from the literal alone, the string would
  // end at "nul".
  EXPECT_EQ(format_argv({"a\"b\nc", "back\\slash", "tab\t", std::string("nul\0x", 5)}),
            R"(["a\"b\nc", "back\\slash", "tab\t", "nul\0x"])");
  EXPECT_EQ(format_argv({"\x1b[31m", "\x7f", "\xc2\x85", "été"}),
            R"(["\u{1b}[31m", "\u{7f}", "\u{85}", "été"])");
}

// Outer white space and leading # signs are ignored when judging the colour, but the error quotes
// the input untrimmed. Length is judged before digits, so #12345 gets the length text, while
// #+12345 has six characters and fails on the plus sign.
TEST(FrameColor, ValidationTexts) {
  struct Case {
    std::string color;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {" ##a1B2c3 ", ""},
      {"#ABCDEF", ""},
      {"000000", ""},
      {"#12345", "expected #rrggbb, got #12345"},
      {"", "expected #rrggbb, got "},
      {"  #1234567", "expected #rrggbb, got   #1234567"},
      {"#12345g", "invalid digit found in string"},
      {"#+12345", "invalid digit found in string"},
      {"#1234\xc3\xa9", "invalid digit found in string"},  // six bytes, not ASCII
      // No-break, ideographic and line-separator spaces are white space too.
      {"\xc2\xa0#1b0b18\xe3\x80\x80", ""},
      {"#1b0b18\xe2\x80\xa8\n", ""},
      {"#1b0b1\xc2\xa0", "expected #rrggbb, got #1b0b1\xc2\xa0"},
      {"#1b0b18\xe2\x80\x8b", "expected #rrggbb, got #1b0b18\xe2\x80\x8b"},  // zero width: not space
  };
  for (const auto& c : cases) {
    auto r = validate_frame_color(c.color);
    if (c.error.empty())
      EXPECT_TRUE(r) << c.color;
    else
      EXPECT_EQ(r ? std::string("accepted") : r.error(), c.error) << c.color;
  }
}

}  // namespace
}  // namespace corvel
