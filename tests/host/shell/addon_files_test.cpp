/*
 * Checks the text and path helpers behind three shell add-ons: saved window geometry, the
 * autostart entry and deep links. Window state goes through formatting, strict parsing and a
 * correction of the restored size. Autostart covers the quoting of the program path, the complete
 * entry text and where the entry is stored. The deep-link tests filter an argument list by scheme
 * and read the real arguments of the test process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "autostart/entry.hpp"
#include "deep-link/links.hpp"
#include "window-state/state_file.hpp"

namespace shell {
namespace {

// The text is compared literally, so key order and spacing are part of the format. An entry that
// is incomplete, not whole-numbered, zero-sized or out of range is left out instead of being
// filled with defaults.
TEST(WindowStateFile, RoundTripAndRejectsIncompleteEntries) {
  std::map<std::string, WindowGeometry> in{{"main", {1024, 700, 40, -20, true}}};
  const std::string text = format_window_state(in);
  EXPECT_EQ(text, R"({"main":{"width":1024,"height":700,"x":40,"y":-20,"maximized":true}})");
  auto back = parse_window_state(text);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back["main"].width, 1024);
  EXPECT_EQ(back["main"].y, -20);
  EXPECT_TRUE(back["main"].maximized);

  using namespace std::string_view_literals;
  // The sv suffix keeps the full literal length. As a plain C string, the row with an embedded NUL
  // would end before it and look like a valid file.
  for (std::string_view bad :
       {""sv, "garbage"sv,
        "{\"main\":{\"width\":800,\"height\":600,\"x\":0,\"y\":0,\"maximized\":false}}\0x"sv,
        "[]"sv, R"({"main":[]})"sv,
        R"({"main":{"width":0,"height":700,"x":0,"y":0,"maximized":false}})"sv,
        R"({"main":{"width":800,"height":600,"x":0,"y":0}})"sv,
        R"({"main":{"width":800.5,"height":600,"x":0,"y":0,"maximized":false}})"sv,
        R"({"main":{"width":9999999999,"height":600,"x":0,"y":0,"maximized":false}})"sv})
    EXPECT_TRUE(parse_window_state(bad).empty()) << bad;
}

// A maximized entry at least as large as the work area holds no useful size to return to, so it
// gets the default size, centred: x = (1920 - 1280) / 2 = 320 and y = 30 + (1050 - 720) / 2 = 195.
// It stays marked as maximized.
TEST(WindowStateFile, RestoredGeometryGivesAMaximizedEntryARealNormalSize) {
  const WorkArea area{0, 30, 1920, 1050};
  struct Case {
    const char* what;
    WindowGeometry saved, want;
  };
  const Case cases[] = {
      {"normal entry filling the screen stays",
       {1920, 1050, 0, 30, false},
       {1920, 1050, 0, 30, false}},
      {"maximized entry with a smaller normal size stays",
       {1100, 750, 200, 100, true},
       {1100, 750, 200, 100, true}},
      {"maximized entry one pixel short of the area stays",
       {1919, 1050, 0, 30, true},
       {1919, 1050, 0, 30, true}},
      {"maximized entry of the area's size gets the default size centred",
       {1920, 1050, 0, 30, true},
       {1280, 720, 320, 195, true}},
      {"maximized entry larger than the area too",
       {2560, 1400, 0, 0, true},
       {1280, 720, 320, 195, true}},
  };
  for (const auto& c : cases) {
    auto g = restored_geometry(c.saved, area, 1280, 720);
    EXPECT_EQ(std::tie(g.width, g.height, g.x, g.y, g.maximized),
              std::tie(c.want.width, c.want.height, c.want.x, c.want.y, c.want.maximized))
        << c.what;
  }
  // A default larger than a small screen is held to its work area.
  auto g = restored_geometry({800, 600, 0, 0, true}, {0, 0, 800, 600}, 1280, 720);
  EXPECT_EQ(std::tie(g.width, g.height, g.x, g.y), std::make_tuple(800, 600, 0, 0));
}

// Two layers of escaping apply: the quoted argument puts a backslash before $, ", ` and \, then
// the entry's string value doubles each backslash. So $ becomes \\$ and one backslash becomes
// four. A percent sign is doubled because %u and the like are field codes in Exec.
TEST(AutostartEntry, ExecIsQuotedPerDesktopEntryRules) {
  struct Case {
    const char* path;
    const char* exec;
  };
  const Case cases[] = {
      {"/opt/corvel/corvel", R"("/opt/corvel/corvel")"},
      {"/home/a b/Corvel.AppImage", R"("/home/a b/Corvel.AppImage")"},
      {"/tmp/$(rm -rf ~)/x", R"("/tmp/\\$(rm -rf ~)/x")"},
      {"/tmp/a\"b`c", R"("/tmp/a\\"b\\`c")"},
      {"/tmp/back\\slash", R"("/tmp/back\\\\slash")"},
      {"/tmp/100%/%u", R"("/tmp/100%%/%%u")"},
  };
  for (const auto& c : cases) {
    auto q = desktop_exec_quote(c.path);
    ASSERT_TRUE(q) << c.path;
    EXPECT_EQ(*q, c.exec) << c.path;
  }
  // A newline would end the Exec line and let the rest of the path add keys of its own, so such a
  // path gives no entry at all.
  EXPECT_FALSE(desktop_exec_quote("/tmp/a\nX-Injected=1"));
  EXPECT_FALSE(autostart_entry_text("Corvel", "/tmp/a\nExec=evil"));

  auto text = autostart_entry_text("Corvel", "/opt/corvel");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Corvel\n"
            "Comment=Corvel startup script\nExec=\"/opt/corvel\"\nStartupNotify=false\n"
            "Terminal=false\n");
}

TEST(AutostartEntry, PathFollowsXdgConfigHome) {
  ::setenv("XDG_CONFIG_HOME", "/tmp/cfg-x", 1);
  EXPECT_EQ(autostart_entry_path("corvel"), "/tmp/cfg-x/autostart/corvel.desktop");
}

// The first argument is skipped as the program path, even when it looks like a link. Schemes match
// in either case and links keep their spelling; a bare "corvel:" with nothing after the colon is
// dropped.
TEST(DeepLinks, OnlyOwnSchemeAfterTheProgramPath) {
  const std::vector<std::string> schemes{"corvel"};
  EXPECT_EQ(scheme_links({"corvel:bin"}, schemes), std::vector<std::string>{});
  EXPECT_EQ(scheme_links({"/bin/corvel", "corvel://dm/42", "--flag", "https://x",
                          "CORVEL://invite/a", "corvelx://no", "corvel", "corvel:"},
                         schemes),
            (std::vector<std::string>{"corvel://dm/42", "CORVEL://invite/a"}));
}

TEST(DeepLinks, ProcessArgvStartsWithTheProgram) {
  auto argv = process_argv();
  ASSERT_FALSE(argv.empty());
  // This ties the test to the name of its executable: the path it is started by must contain
  // "shell_tests".
  EXPECT_NE(argv[0].find("shell_tests"), std::string::npos);
}

}  // namespace
}  // namespace shell
