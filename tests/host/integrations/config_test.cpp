/*
 * Checks how the integrations configuration moves between disk and memory: which texts
 * parse_config takes, the exact bytes render_config gives, and what init and save leave in the
 * folder. The ConfigRead and ConfigWrite tests work on strings alone. The InitTest ones prepare a
 * temporary folder, run init with a host made for it, and compare the shared CONFIG with the file
 * by rendering it again. CONFIG outlives a single test, so reset_for_tests has to come before each
 * init that should start afresh.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <regex>
#include <vector>

#include "helpers.hpp"
#include "integrations/integrations.hpp"

namespace corvel::integrations {
namespace {
using namespace testing;

// The text is a std::string rather than a C string because two cases carry a NUL byte, where a C
// string would end and leave a valid object.
struct ReadCase {
  const char* name;
  std::string text;
  bool valid;
};

// A depth of 2 gives "[[]]". The object around the value counts as a level too, so 127 here makes
// 128 levels and is accepted, while 128 makes 129 and is refused.
std::string nested_arrays(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ConfigRead, AcceptsAndRefusesByTheFileRules) {
  const std::string spec =
      R"({"blocks":["a"],"throttle":1,"buffer":0.5,"heartbeat":30,"timeout":5})";
  // The entry closes its own braces, so a case that embeds it adds only those of "installed" and
  // of the root.
  const std::string entry = R"({"steamAppId":"730","cfgPath":"/g/x.cfg","spec":)" + spec + "}";
  // Many cases come in pairs around a rule: 65535 passes and 70000 does not, -0 passes and -1 does
  // not, and 38291.0 fails although its value is whole. Unknown keys are skipped at each level,
  // but a repeated known key is refused. A repeated id passes because it is a key of the
  // "installed" map, not a field of a record.
  const ReadCase cases[] = {
      {"minimal object", R"({"port":1,"token":"t"})", true},
      {"white space around", " \t\r\n{\"port\":1,\"token\":\"t\"}\n ", true},
      {"with installed", R"({"port":1,"token":"t","installed":{"cs2":)" + entry + "}}", true},
      {"array form without installed", R"([1,"t"])", true},
      {"array form with installed", R"([1,"t",{}])", true},
      {"records as arrays",
       R"({"port":1,"token":"t","installed":{"a":["730","/p",[["x"],1,2,3,4]]}})", true},
      {"unknown keys everywhere",
       R"({"x":{"port":"no"},"port":1,"token":"t","installed":{"a":{"q":1,"steamAppId":"1","cfgPath":"p","spec":{"blocks":[],"throttle":1,"buffer":1,"heartbeat":1,"timeout":1,"z":[]}}}})",
       true},
      {"duplicate id",
       R"({"port":1,"token":"t","installed":{"a":)" + entry + R"(,"a":)" + entry + "}}", true},
      {"deep unknown value at the limit",
       R"({"port":1,"token":"t","x":)" + nested_arrays(127) + "}", true},
      {"port -0", R"({"port":-0,"token":"t"})", true},
      {"port 65535", R"({"port":65535,"token":"t"})", true},
      {"port with fraction", R"({"port":38291.0,"token":"t"})", false},
      {"port with exponent", R"({"port":3e4,"token":"t"})", false},
      {"port too large", R"({"port":70000,"token":"t"})", false},
      {"port negative", R"({"port":-1,"token":"t"})", false},
      {"port as string", R"({"port":"38291","token":"t"})", false},
      {"missing token", R"({"port":1})", false},
      {"null token", R"({"port":1,"token":null})", false},
      {"steamAppId as number",
       R"({"port":1,"token":"t","installed":{"a":{"steamAppId":730,"cfgPath":"p","spec":)" + spec +
           "}}}",
       false},
      {"spec without timeout",
       R"({"port":1,"token":"t","installed":{"a":{"steamAppId":"1","cfgPath":"p","spec":{"blocks":[],"throttle":1,"buffer":1,"heartbeat":1}}}})",
       false},
      {"timing as string",
       R"({"port":1,"token":"t","installed":{"a":{"steamAppId":"1","cfgPath":"p","spec":{"blocks":[],"throttle":"1","buffer":1,"heartbeat":1,"timeout":1}}}})",
       false},
      {"installed null", R"({"port":1,"token":"t","installed":null})", false},
      {"installed as array", R"({"port":1,"token":"t","installed":[]})", false},
      {"duplicate key in Config", R"({"port":1,"port":2,"token":"t"})", false},
      {"duplicate key in Installed",
       R"({"port":1,"token":"t","installed":{"a":{"steamAppId":"1","steamAppId":"2","cfgPath":"p","spec":)" +
           spec + "}}}",
       false},
      {"duplicate key in GsiSpec",
       R"({"port":1,"token":"t","installed":{"a":{"steamAppId":"1","cfgPath":"p","spec":{"blocks":[],"blocks":[],"throttle":1,"buffer":1,"heartbeat":1,"timeout":1}}}})",
       false},
      {"array form too long", R"([1,"t",{},1])", false},
      {"array form too short", R"([1])", false},
      {"empty text", "", false},
      {"text after the value", R"({"port":1,"token":"t"} x)", false},
      {"two values", R"({"port":1,"token":"t"}{})", false},
      {"byte-order mark", "\xEF\xBB\xBF{\"port\":1,\"token\":\"t\"}", false},
      {"invalid UTF-8", "{\"port\":1,\"token\":\"\xC3\x28\"}", false},
      {"nested beyond the limit", R"({"port":1,"token":"t","x":)" + nested_arrays(128) + "}",
       false},
      {"not an object", "38291", false},
      {"NUL after a valid object", std::string(R"({"port":1,"token":"t"})") + '\0' + "x", false},
      {"NUL alone after a valid object", std::string(R"({"port":1,"token":"t"})") + '\0', false},
  };
  for (const auto& c : cases) {
    // The expectation below does not stop the loop, so the trace is what tells which case failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_config(c.text).has_value(), c.valid);
  }
}

TEST(ConfigRead, LaterDuplicateIdWinsAndArrayFormMatchesObjectForm) {
  // The first "a" is in array form and the second in object form, so the two forms may be mixed
  // within one map. The later entry replaces the earlier one whole; nothing of "/first" may
  // remain.
  auto config = parse_config(R"({"port":5,"token":"t","installed":{
      "a":["1","/first",[[],1,1,5,1]],
      "a":{"steamAppId":"2","cfgPath":"/second","spec":{"blocks":["x","y"],"throttle":0.25,"buffer":2,"heartbeat":30,"timeout":1e39}}}})");
  ASSERT_TRUE(config);
  ASSERT_EQ(config->installed.size(), 1u);
  const Installed& a = config->installed.at("a");
  EXPECT_EQ(a.steam_app_id, "2");
  EXPECT_EQ(a.cfg_path, "/second");
  EXPECT_EQ(a.spec.blocks, (std::vector<std::string>{"x", "y"}));
  // 0.25 is a power of two and exact in a float, so plain equality is enough here.
  EXPECT_EQ(a.spec.throttle, 0.25f);
  // Beyond the float range: the largest finite float, so it can be saved and read back.
  EXPECT_EQ(a.spec.timeout, std::numeric_limits<float>::max());

  // Array form goes by position: port, token, installed; then steamAppId, cfgPath, spec; then
  // blocks, throttle, buffer, heartbeat, timeout. Reordering the fields would change the meaning
  // of such files.
  auto as_array = parse_config(R"([5,"t",{"a":["2","/second",[["x","y"],0.25,2,30,1e39]]}])");
  ASSERT_TRUE(as_array);
  EXPECT_EQ(as_array->installed, config->installed);
}

TEST(ConfigWrite, WrittenFormByteForByte) {
  Config config;
  config.port = 38291;
  config.token = "tok\"\\\x01\xC3\xA9";
  // Added before "alpha" yet expected after it, so the output is ordered by id and not by
  // insertion. The 0.1f must come out as 0.1, without the extra digits it would show if widened to
  // a double.
  config.installed["zeta"] = {"730",
                              "/games/cs2/cfg/gamestate_integration_corvel_zeta.cfg",
                              {{"provider", "player_state"}, 0.1f, 0.0f, 120.0f, 2.25f}};
  config.installed["alpha"] = {"570", "/d", {{}, 5.0f, 1e16f, -0.5f, 3.0f}};
  // The raw string is broken off around C3 A9 because escapes are not interpreted inside it. Whole
  // floats keep ".0", large ones use an exponent, an empty list stays on one line, and no line
  // break ends the text.
  const std::string expected = R"({
  "port": 38291,
  "token": "tok\"\\\u0001)"
                               "\xC3\xA9"
                               R"(",
  "installed": {
    "alpha": {
      "steamAppId": "570",
      "cfgPath": "/d",
      "spec": {
        "blocks": [],
        "throttle": 5.0,
        "buffer": 1e+16,
        "heartbeat": -0.5,
        "timeout": 3.0
      }
    },
    "zeta": {
      "steamAppId": "730",
      "cfgPath": "/games/cs2/cfg/gamestate_integration_corvel_zeta.cfg",
      "spec": {
        "blocks": [
          "provider",
          "player_state"
        ],
        "throttle": 0.1,
        "buffer": 0.0,
        "heartbeat": 120.0,
        "timeout": 2.25
      }
    }
  }
})";
  EXPECT_EQ(render_config(config), expected);

  // With nothing installed the key is still written, as an empty object.
  Config empty;
  empty.port = 1;
  empty.token = "t";
  EXPECT_EQ(render_config(empty), "{\n  \"port\": 1,\n  \"token\": \"t\",\n  \"installed\": {}\n}");
}

TEST(ConfigWrite, EveryFloatReadsBackUnchanged) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  // Edges that random bits would rarely hit: both ends of the finite range, the smallest normal
  // and subnormal values, negative zero, and 2^24, above which a float can no longer hold every
  // integer.
  std::vector<float> values = {std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(),
                               -0.0f,
                               0.1f,
                               1e16f,
                               1e-7f,
                               16777216.0f,
                               3.4e38f};
  while (values.size() < 2000) {
    // Random bits instead of a uniform range reach tiny and huge exponents alike. They can also
    // form infinities and NaNs, which JSON numbers cannot express, hence the filter.
    float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (std::isfinite(f)) values.push_back(f);
  }
  Config config;
  config.port = 1;
  config.token = "t";
  // Each entry takes four values, so 2000 of them make 500 entries, "id0", "id4" and on to
  // "id1996". The bound keeps values[i + 3] inside the vector.
  for (std::size_t i = 0; i + 4 <= values.size(); i += 4) {
    config.installed["id" + std::to_string(i)] = {
        "1", "/p", {{"b"}, values[i], values[i + 1], values[i + 2], values[i + 3]}};
  }
  auto back = parse_config(render_config(config));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->installed.size(), config.installed.size());
  for (const auto& [id, entry] : config.installed) {
    const GsiSpec& got = back->installed.at(id).spec;
    // Only the first element names std::pair; it fixes the element type for the bare braces after
    // it.
    for (auto [a, b] : {std::pair{entry.spec.throttle, got.throttle},
                        {entry.spec.buffer, got.buffer},
                        {entry.spec.heartbeat, got.heartbeat},
                        {entry.spec.timeout, got.timeout}}) {
      // Bits are compared because -0.0f == 0.0f holds, so a lost sign would otherwise go
      // unnoticed.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b)) << a;
    }
  }
}

TEST(RandomToken, SixtyFourHexDigitsAndFresh) {
  auto a = random_token(), b = random_token();
  // regex_match has to cover the whole string, so a longer token or an upper-case digit fails as
  // well.
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{64}")));
  EXPECT_NE(a, b);
}

// Resetting on both sides keeps a test free of what ran before it and leaves nothing behind for
// tests outside the fixture.
class InitTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_for_tests(); }
  void TearDown() override { reset_for_tests(); }
  fs::path file() const { return dir.path() / "integrations.json"; }
  // Copies the configuration while the temporary lock is held; the lock is gone once the call
  // returns, so callers can go on to init or save.
  Config current() { return *CONFIG.lock(); }
  // Must stay declared before host, whose initializer uses its path.
  TempDir dir;
  Host host = host_in(dir.path());
};

TEST_F(InitTest, MissingFileIsCreatedWithDefaults) {
  init(host);
  auto config = current();
  EXPECT_EQ(config.port, 38291);
  EXPECT_TRUE(std::regex_match(config.token, std::regex("[0-9a-f]{64}")));
  EXPECT_TRUE(config.installed.empty());
  EXPECT_EQ(read_text(file()), render_config(config));
  EXPECT_EQ(file_mode(file()), 0600);  // it holds the token
  EXPECT_FALSE(RECEIVER_RUNNING.load());
}

// The port and token_kept describe the configuration in memory after init; rewritten tells whether
// the file on disk may change.
struct RepairCase {
  const char* name;
  std::string text;
  bool rewritten;
  std::uint16_t port;
  bool token_kept;
};

TEST_F(InitTest, RepairsOnlyWhatNeedsIt) {
  // 31 and 32 bytes lie on either side of the shortest token that is kept.
  const std::string t32(32, 'Z'), t31(31, 'x'), t40(40, 'q');
  // A repair touches only the faulty field: port 0 becomes 38291 with the token kept, and a short
  // token is replaced while port 5 stays.
  const RepairCase cases[] = {
      {"port 0", R"({"port":0,"token":")" + t40 + R"("})", true, 38291, true},
      {"token of 31 bytes", R"({"port":5,"token":")" + t31 + R"("})", true, 5, false},
      {"token of 32 bytes, odd spacing kept", "{ \"port\" : 5 , \"token\":\"" + t32 + "\"}", false,
       5, true},
      {"unknown key, no installed", R"({"port":6,"token":")" + t40 + R"(","extra":1})", false, 6,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, so each case has to clear what the previous one loaded.
    reset_for_tests();
    write_text(file(), c.text);
    init(host);
    auto config = current();
    EXPECT_EQ(config.port, c.port);
    // Parsing succeeds for these texts and returns the values as written; the repair is the work
    // of init, not of parse_config.
    auto original = parse_config(c.text);
    ASSERT_TRUE(original);
    EXPECT_EQ(config.token == original->token, c.token_kept);
    EXPECT_GE(config.token.size(), 32u);
    if (c.rewritten) {
      EXPECT_EQ(read_text(file()), render_config(config));
    } else {
      // Comparing with the original text catches a needless rewrite, which would normalise the odd
      // spacing even if the values stayed the same.
      EXPECT_EQ(read_text(file()), c.text);
    }
  }
}

TEST_F(InitTest, UnreadableFileIsKeptAsideAndDefaultsUsed) {
  // The fraction in the port is enough to refuse the whole text. Nothing is salvaged from it, so
  // the user's data survives only in the copy set aside.
  const std::string bad = R"({"port":38291.0,"token":"x","installed":{"cs2":"precious"}})";
  write_text(file(), bad);
  init(host);
  auto config = current();
  EXPECT_EQ(config.port, 38291);
  EXPECT_TRUE(config.installed.empty());
  EXPECT_EQ(read_text(file()), render_config(config));
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().starts_with("integrations.json.invalid-")) kept.push_back(e);
  // Stops here on any other count, as the next line indexes the first element.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_text(kept[0]), bad);
  EXPECT_FALSE(RECEIVER_RUNNING.load());
}

TEST_F(InitTest, LinkedFileIsWrittenThroughAndTheLinkStays) {
  fs::create_directories(dir.path() / "real");
  const fs::path target = dir.path() / "real" / "integrations.json";
  write_text(target, "not json");
  fs::create_symlink(target, file());
  init(host);
  // Renaming a new file over the link's own name would replace the link, so the write has to go to
  // its target.
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(read_text(target), render_config(current()));
  bool kept = false;
  // The refused text is looked for beside the target, not beside the link.
  for (const auto& e : fs::directory_iterator(dir.path() / "real"))
    kept |= e.path().filename().string().starts_with("integrations.json.invalid-") &&
            read_text(e.path()) == "not json";
  EXPECT_TRUE(kept);
}

// What sits at the name is refused without blocking or reading it whole, and treated as an
// unreadable file: defaults, a fresh file, the old entry set aside and nothing elsewhere touched.
TEST_F(InitTest, RefusedFileIsSetAsideLikeAnUnreadableOne) {
  struct Case {
    const char* name;
    // Builds the obstacle at the first path; the second is a separate folder for whatever a link
    // points to.
    std::function<void(const fs::path& at, const fs::path& elsewhere)> make;
  };
  const Case cases[] = {
      {"named pipe", [](const fs::path& at, const fs::path&) { ::mkfifo(at.c_str(), 0600); }},
      {"directory", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
      {"link to a pipe elsewhere",
       [](const fs::path& at, const fs::path& elsewhere) {
         ::mkfifo((elsewhere / "pipe").c_str(), 0600);
         fs::create_symlink(elsewhere / "pipe", at);
       }},
      {"link to a folder elsewhere",
       [](const fs::path& at, const fs::path& elsewhere) {
         fs::create_directory(elsewhere / "folder");
         fs::create_symlink(elsewhere / "folder", at);
       }},
      {"larger than the bound",
       [](const fs::path& at, const fs::path&) {
         write_text(at, R"({"port":1,"token":"t"})");
         // One byte past 32 MiB. The front is a valid object, and resizing fills the rest with
         // zero bytes.
         fs::resize_file(at, 32 * 1024 * 1024 + 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_for_tests();
    TempDir here, elsewhere;
    const fs::path at = here.path() / "integrations.json";
    c.make(at, elsewhere.path());
    // Names and kinds only: reading a pipe would block the test.
    auto kinds = [&] {
      // symlink_status describes the entry itself without following it, so a link put in place of
      // a pipe would show as a change.
      std::map<std::string, fs::file_type> out;
      for (const auto& e : fs::directory_iterator(elsewhere.path()))
        out[e.path().filename()] = e.symlink_status().type();
      return out;
    };
    // Taken after make and before init, so it includes the pipe or folder the link leads to.
    const auto untouched = kinds();
    init(host_in(here.path()));
    EXPECT_EQ(current().port, 38291);
    EXPECT_EQ(current().token.size(), 64u);
    // Unlike a link to an ordinary file, a link to a pipe or folder is itself moved aside, and a
    // regular file takes its name.
    EXPECT_FALSE(fs::is_symlink(at));
    EXPECT_EQ(read_text(at), render_config(current()));
    int kept = 0;
    for (const auto& e : fs::directory_iterator(here.path()))
      kept += e.path().filename().string().starts_with("integrations.json.invalid-");
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(kinds(), untouched);
    EXPECT_FALSE(RECEIVER_RUNNING.load());
  }
}

TEST_F(InitTest, NoConfigFolderMeansDefaultsAndNoWrites) {
  // Only the folder lookup fails; the rest of the host still belongs to dir, so a stray write
  // would show up there.
  host.config_dir = []() -> std::expected<fs::path, std::string> {
    return std::unexpected("no home");
  };
  init(host);
  EXPECT_EQ(current().port, 38291);
  EXPECT_EQ(current().token.size(), 64u);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(InitTest, AWriteLeftForLaterLoadsAtOnceAndNeverOverwritesANewerSave) {
  std::vector<std::function<void()>> later;
  // Holds the job instead of running it, which lets the test choose what happens between init and
  // the write.
  host.write_later = [&](std::function<void()> job) { later.push_back(std::move(job)); };
  write_text(file(), R"({"port":0,"token":"short"})");
  init(host);
  const Config loaded = current();
  EXPECT_EQ(loaded.port, 38291);
  EXPECT_EQ(loaded.token.size(), 64u);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(read_text(file()), R"({"port":0,"token":"short"})");  // not written yet

  // An install saves before the left-over write runs: the install's copy stays.
  Config installed;
  {
    // The change and the snapshot share one lock, so the copy matches the edit, and the block ends
    // before save is called.
    auto config = CONFIG.lock();
    config->installed["a"] = {"1", "/p", {{"b"}, 1, 1, 5, 1}};
    installed = config.snapshot();
  }
  save(host, installed);
  later.front()();
  EXPECT_EQ(read_text(file()), render_config(installed));

  // Alone, the left-over write puts the repaired file in place.
  reset_for_tests();
  // Drops the job that already ran, so that the count and front() below refer to the new one.
  later.clear();
  write_text(file(), R"({"port":0,"token":"short"})");
  init(host);
  ASSERT_EQ(later.size(), 1u);
  later.front()();
  EXPECT_EQ(read_text(file()), render_config(current()));
  EXPECT_EQ(file_mode(file()), 0600);
}

TEST_F(InitTest, AnOlderCopyNeverLandsLast) {
  init(host);
  // Taken before the install, so it lacks entry "a"; saving it last must not remove that entry
  // from the file.
  Config older = CONFIG.lock().snapshot();
  Config newer;
  {
    auto config = CONFIG.lock();
    config->installed["a"] = {"1", "/p", {{"b"}, 1, 1, 5, 1}};
    newer = config.snapshot();
  }
  save(host, newer);
  // The order in which the copies were taken decides, not the order of the save calls.
  save(host, older);
  EXPECT_EQ(read_text(file()), render_config(newer));
}

}  // namespace
}  // namespace corvel::integrations
