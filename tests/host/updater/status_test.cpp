// The status record, the package kind, set_status and the screen's script.
#include <gtest/gtest.h>

#include <thread>

#include "support.hpp"
#include "updater/launch.hpp"
#include "updater/self_update.hpp"
#include "updater/status.hpp"
#include "updater/updater.hpp"

namespace corvel::updater::test {
namespace {

// The cases fill the record by position: state, version, notes, progress, needs_admin,
// manual_only, error. A progress of 0.0 must be written as 0.0 and not as null, since zero
// progress and no progress mean different things.
TEST(UpdateStatusJson, SevenKeysInOrderWithNulls) {
  struct Case {
    UpdateStatus status;
    std::string json;
  };
  const Case cases[] = {
      {{},
       R"({"state":"","version":null,"notes":null,"progress":null,"needsAdmin":false,)"
       R"("manualOnly":false,"error":null})"},
      {{"downloading", "1.8.0", "Notes \"quoted\"", 0.0, true, false, std::nullopt},
       R"({"state":"downloading","version":"1.8.0","notes":"Notes \"quoted\"","progress":0.0,)"
       R"("needsAdmin":true,"manualOnly":false,"error":null})"},
      {{"error", std::nullopt, std::nullopt, std::nullopt, false, true, "boom"},
       R"({"state":"error","version":null,"notes":null,"progress":null,"needsAdmin":false,)"
       R"("manualOnly":true,"error":"boom"})"},
      {{"downloading", "2.0.0-rc.1", std::nullopt, 0.5, false, false, std::nullopt},
       R"({"state":"downloading","version":"2.0.0-rc.1","notes":null,"progress":0.5,)"
       R"("needsAdmin":false,"manualOnly":false,"error":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(to_json(c.status).dump(), c.json);
  }
}

TEST(InstallKind, FromTheMark) {
  const std::string prefix(kPackageKindPrefix);
  // A whole mark is 27 bytes, the 24 of the prefix and a three-letter kind. The sizes noted in the
  // cases below depend on this.
  ASSERT_EQ(prefix.size(), 24u);
  struct Case {
    std::string mark;
    bool self, admin, manual;
  };
  // Exactly one flag is set in each case. Lower case, a kind of two or four letters and an empty
  // mark all end as manual-only. The MARX entry has the right length and a known kind, so only the
  // comparison of the prefix can turn it down.
  const Case cases[] = {
      {prefix + "APP", true, false, false},
      {prefix + "NSS", true, false, false},
      {prefix + "DEB", false, true, false},
      {prefix + "RPM", false, true, false},
      {prefix + "MSI", false, true, false},
      {prefix + "ZZZ", false, false, true},
      {prefix + "DEV", false, false, true},
      {prefix + "app", false, false, true},
      {prefix + "AP", false, false, true},    // 26 bytes
      {prefix + "APPX", false, false, true},  // 28 bytes
      {"CORVEL_PACKAGE_KIND_MARX" + std::string("APP"), false, false, true},
      {"", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mark);
    const InstallKind k = install_kind_of(c.mark);
    EXPECT_EQ(k.self_install, c.self);
    EXPECT_EQ(k.needs_admin, c.admin);
    EXPECT_EQ(k.manual_only, c.manual);
  }
}

// This test program is marked "APP" after linking, as the packing step marks the AppImage's
// copy: the mark is read from the file as patched, not as compiled ("DEV").
TEST(InstallKind, TheMarkWrittenAfterLinkingIsRead) {
  // A value fixed at compile time would still be "DEV" and come out as manual-only, so this fails
  // if the compiler folds the mark into the code.
  const InstallKind k = install_kind();
  EXPECT_TRUE(k.self_install);
  EXPECT_FALSE(k.needs_admin);
  EXPECT_FALSE(k.manual_only);
}

TEST(SetStatus, OneEventPerCallAfterTheLockIsReleased) {
  // Declared before the emitter, which captures it by reference. That works because the emitter
  // isn't called until the first set_status, when the pointer has been filled in.
  std::shared_ptr<App> app;
  std::vector<nlohmann::ordered_json> seen;
  // The emitter reads the status back: it would deadlock if the lock were still held.
  app = std::make_shared<App>([&](std::string_view, const nlohmann::ordered_json& payload) {
    seen.push_back(payload);
    EXPECT_EQ(get_update_status(*app), payload);
  });

  EXPECT_EQ(get_update_status(*app).dump(),
            R"({"state":"","version":null,"notes":null,"progress":null,"needsAdmin":false,)"
            R"("manualOnly":false,"error":null})");
  // Neither making the app nor reading its status sends an event.
  EXPECT_TRUE(seen.empty());

  set_status(*app, [](UpdateStatus& s) {
    s.state = "downloading";
    s.version = "1.8.0";
    s.needs_admin = true;  // the mark decides, whatever a change says
    s.manual_only = true;
  });
  set_status(*app, [](UpdateStatus&) {});  // no change still sends the status
  set_status(*app, [](UpdateStatus& s) { s.progress = 0.25; });
  ASSERT_EQ(seen.size(), 3u);
  // The change asked for true, but this program is marked "APP", so both flags stay false.
  EXPECT_EQ(seen[0]["needsAdmin"], false);
  EXPECT_EQ(seen[0]["manualOnly"], false);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2]["state"], "downloading");
  EXPECT_EQ(seen[2]["version"], "1.8.0");
  EXPECT_EQ(seen[2]["progress"], 0.25);
}

TEST(SetStatus, AFailingEmitterLeavesTheStatusChanged) {
  App app([](std::string_view, const nlohmann::ordered_json&) {
    throw std::runtime_error("no web views");
  });
  // The emitter's exception must not leave set_status: if it did, the test would end here. The
  // change is made before the event is sent, so it holds although nobody received it.
  set_status(app, [](UpdateStatus& s) { s.state = "checking"; });
  EXPECT_EQ(get_update_status(app)["state"], "checking");
}

TEST(SplashScript, TextAsJsonLiteralAndProgressWithThreeDecimals) {
  struct Case {
    std::string text;
    std::optional<double> progress;
    std::string script;
  };
  // The call is guarded by a check that the function exists, so the script does nothing on a page
  // that hasn't defined it.
  const std::string head = "window.corvelUpdater && window.corvelUpdater({ text: ";
  // Progress is rounded to three places, so 0.0149 becomes 0.015, while the percentage in the text
  // is the caller's own. Quotes, backslashes and control characters are escaped as in JSON. The
  // byte 0xC3 opens a two-byte UTF-8 sequence that "(" can't complete, so that text is dropped.
  const Case cases[] = {
      {"Checking…", 0.5, head + "\"Checking…\", progress: 0.500 })"},
      {"Installing…", std::nullopt, head + "\"Installing…\", progress: null })"},
      {"Done", 1.0, head + "\"Done\", progress: 1.000 })"},
      {"Downloading update 1.8.0… 1%", 0.0149,
       head + "\"Downloading update 1.8.0… 1%\", progress: 0.015 })"},
      {"a\"b\\c\nd\x01</script>", 0.0,
       head + "\"a\\\"b\\\\c\\nd\\u0001</script>\", progress: 0.000 })"},
      // A text with bytes that are not UTF-8 is dropped whole; the progress still shows.
      {"bad \xff utf-8", 0.25, head + "\"\", progress: 0.250 })"},
      {"Couldn't replace /tmp/\xc3(: denied", std::nullopt, head + "\"\", progress: null })"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(splash_script(c.text, c.progress), c.script);
  }
}

TEST(UpdaterConfig, EndpointAndKeyComeFromTheAddonSettings) {
  // The placeholders in braces are part of the endpoint and have to come through unchanged at this
  // stage.
  const nlohmann::ordered_json settings = {
      {"endpoints", {"https://updates.example/update/stable/{{target}}-{{arch}}.json"}},
      {"pubkey", "a2V5"},
      {"windows", {{"installMode", "passive"}}}};
  const SelfUpdateConfig c = config_from_settings(settings);
  EXPECT_EQ(c.endpoint, "https://updates.example/update/stable/{{target}}-{{arch}}.json");
  EXPECT_EQ(c.pubkey, "a2V5");
  EXPECT_FALSE(c.current_version.empty());
  // Without settings the updater has no endpoint, which building it refuses.
  for (const auto& none :
       {nlohmann::ordered_json::object(), nlohmann::ordered_json(),
        nlohmann::ordered_json{{"endpoints", nlohmann::ordered_json::array()}}}) {
    SCOPED_TRACE(none.dump());
    // Settings that are an empty object, null, or hold an empty list are read without failing. The
    // missing endpoint is reported later, by build.
    auto built = SelfUpdater::build(config_from_settings(none), std::chrono::seconds(1));
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error(), "Updater does not have any endpoints set.");
  }
}

TEST(SemVer, Precedence) {
  struct Case {
    std::string a, b;
    int order;
  };
  // Numbers are compared as numbers, so 10 is above 9 and rc.10 above rc.2. A prerelease ranks
  // below its release, a word above a number, and a longer prerelease above a shorter one it
  // begins with. Build data after "+" doesn't count.
  const Case cases[] = {
      {"1.7.21", "1.7.21", 0},       {"1.8.0", "1.7.21", 1},
      {"1.10.0", "1.9.9", 1},        {"2.0.0", "10.0.0", -1},
      {"1.8.0-rc.1", "1.8.0", -1},   {"1.8.0-rc.2", "1.8.0-rc.10", -1},
      {"1.8.0-alpha", "1.8.0-1", 1}, {"1.8.0-alpha", "1.8.0-alpha.1", -1},
      {"1.8.0+build.5", "1.8.0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    auto a = parse_semver(c.a), b = parse_semver(c.b);
    ASSERT_TRUE(a && b);
    // The result has to be exactly -1, 0 or 1, as it is compared for equality and not by its sign.
    EXPECT_EQ(compare(*a, *b), c.order);
  }
  // Refused for a wrong count of numbers, a leading "v", a leading zero in a number (also within a
  // prerelease), an empty part, or a letter where a number belongs.
  for (const char* bad : {"", "1.8", "1.8.0.1", "v1.8.0", "01.8.0", "1.8.0-", "1.8.0-01", "1.8.x",
                          "1.8.0+", "1..0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_semver(bad));
  }
}

}  // namespace
}  // namespace corvel::updater::test
