#include <gtest/gtest.h>

#include "helpers.hpp"
#include "integrations/steam.hpp"
#include "integrations/utf8.hpp"

namespace corvel::integrations::steam {
namespace {
using namespace corvel::integrations::testing;

// A compact rendering of a parsed value: key=value, key{...}.
std::string show(const Vdf& v) {
  std::string out;
  for (const auto& [k, child] : v.pairs) {
    if (!out.empty()) out += ' ';
    out += k;
    out += child.object ? "{" + show(child) + "}" : "=" + child.string;
  }
  return out;
}

TEST(KeyValues, LexingAndNesting) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("a" "b")", "a=b"},
      {"word", ""},
      {"one two three", "one=two"},
      {"a { b } c d", "a{}"},
      {"a//b c", "a//b=c"},
      {"a //b c\nd e", "a=d"},
      {"x a/b", "x=a/b"},
      {"x /word", "x=word"},
      {"x /{ y z }", "x{y=z}"},
      {"k /", ""},
      {R"("k" "a\qb")", "k=aqb"},
      {R"("k" "a\\b")", "k=a\\b"},
      {R"("k" "a\nb\tc\rd")", "k=a\nb\tcrd"},
      {R"("k" "say \"hi\"")", "k=say \"hi\""},
      {"\"k\" \"multi\nline\"", "k=multi\nline"},
      {R"("k" "")", "k="},
      {R"("k" "unterminated)", "k=unterminated"},
      {"\"k\" \"end\\", "k=end"},
      {"#base file.vdf [$WIN] x", "#base=file.vdf [$WIN]=x"},
      {"a{b c}d e", "a{b=c} d=e"},
      {"a { b { c d }", "a{b{c=d}}"},
      {"a {", "a{}"},
      {"} a b", ""},
      {"{ a b }", "a=b"},
      {"a b } c d", "a=b"},
      {"k\xC2\xA0v", "k=v"},                 // U+00A0 separates
      {"k\xE3\x80\x80v w", "k=v"},           // U+3000 separates
      {"k\xC3\xA9 v", "k\xC3\xA9=v"},        // other characters do not
      {"a b a c", "a=b a=c"},                // duplicates kept in order
      {"a\xE2\x80{b c}", "a\xE2\x80{b=c}"},  // E2 80 before ASCII is no space
  };
  for (auto [text, expected] : cases) {
    SCOPED_TRACE(text);
    Vdf v = parse_vdf(text);
    EXPECT_TRUE(v.object);
    EXPECT_EQ(show(v), expected);
  }
}

// After E2 80 only the continuation bytes of U+2000..200A, U+2028, U+2029 and U+202F make a
// space; an ASCII byte there ends an invalid sequence and is a character of its own.
TEST(Utf8, ThreeByteSpacesAfterE280) {
  for (int c = 0; c < 0x100; ++c) {
    const std::string text = std::string("\xE2\x80") + static_cast<char>(c);
    const bool space = (c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF;
    EXPECT_EQ(utf8::white_space_len(text, 0), space ? 3u : 0u) << std::hex << c;
  }
}

TEST(KeyValues, VeryDeepNestingNeitherOverflowsNorLeaks) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "k{";
  Vdf v = parse_vdf(text);
  const Vdf* cur = &v;
  int depth = 0;
  while (!cur->pairs.empty()) {
    cur = &cur->pairs.front().second;
    ++depth;
  }
  EXPECT_EQ(depth, 200000);
}

TEST(KeyValues, FirstMatchIgnoringAsciiCase) {
  Vdf v = parse_vdf(R"("AppState" "str" "appstate" { "x" "y" })");
  const Vdf* found = v.find("appstate");
  ASSERT_NE(found, nullptr);
  EXPECT_FALSE(found->object);  // only the first pair counts
  EXPECT_EQ(v.find("appstat"), nullptr);
}

// A home folder with Steam roots and libraries in it.
class SteamTree : public ::testing::Test {
 protected:
  fs::path home() const { return dir.path() / "home"; }
  fs::path native() const { return home() / ".local/share/Steam"; }
  fs::path flatpak() const {
    return home() / ".var/app/com.valvesoftware.Steam/.local/share/Steam";
  }

  void library_list(const fs::path& root, const std::string& body) {
    write_text(root / "steamapps" / "libraryfolders.vdf", body);
  }
  // The manifest and, unless told otherwise, the install folder.
  fs::path game(const fs::path& lib, const std::string& app, const std::string& dir,
                bool make_folder = true) {
    write_text(lib / "steamapps" / ("appmanifest_" + app + ".acf"),
               "\"AppState\"\n{\n\t\"appid\"\t\t\"" + app + "\"\n\t\"installdir\"\t\t\"" + dir +
                   "\"\n}\n");
    fs::path folder = lib / "steamapps" / "common" / dir;
    if (make_folder) fs::create_directories(folder);
    return folder;
  }
  std::optional<fs::path> lookup(const std::string& app) { return app_install_dir(app); }

  TempDir dir;
  ScopedEnv env{"HOME", (dir.path() / "home").string()};
};

TEST_F(SteamTree, NoHomeOrNoRoot) {
  EXPECT_EQ(lookup("730"), std::nullopt);  // empty home
  ScopedEnv unset("HOME", std::nullopt);
  EXPECT_EQ(lookup("730"), std::nullopt);
}

TEST_F(SteamTree, RootWithoutLibraryListIsItsOwnLibrary) {
  auto folder = game(native(), "730", "Counter-Strike Global Offensive");
  EXPECT_EQ(lookup("730"), folder);
  EXPECT_EQ(lookup("731"), std::nullopt);
}

// A pipe or a device where Steam keeps its files is an unreadable file, never a wait.
TEST_F(SteamTree, PipesAndDevicesAreUnreadableFiles) {
  auto folder = game(native(), "730", "cs");
  ASSERT_EQ(::mkfifo((native() / "steamapps" / "libraryfolders.vdf").c_str(), 0600), 0);
  EXPECT_EQ(lookup("730"), folder);
  const fs::path manifest = native() / "steamapps" / "appmanifest_730.acf";
  fs::remove(manifest);
  fs::create_symlink("/dev/zero", manifest);
  EXPECT_EQ(lookup("730"), std::nullopt);
}

TEST_F(SteamTree, FlatpakRootIsFound) {
  auto folder = game(flatpak(), "570", "dota 2 beta");
  EXPECT_EQ(lookup("570"), folder);
}

TEST_F(SteamTree, CapitalisedKeysAndSkippedEntries) {
  const fs::path other = dir.path() / "games";
  library_list(native(), R"("LibraryFolders"
{
  "contentstatsid" "123"
  "0" { "label" "no path" }
  "1" { "path" { "x" "y" } }
  "2" { "Path" ")" + other.string() +
                             R"(" "APPS" { "730" "1234" } }
})");
  game(native(), "730", "cs");  // the root has a copy too, but the listing library wins
  auto listed = game(other, "730", "cs");
  EXPECT_EQ(lookup("730"), listed);
}

TEST_F(SteamTree, MissingInstallFolderFallsBackToAnotherLibrary) {
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  library_list(native(), R"("libraryfolders" { "0" { "path" ")" + a.string() +
                             R"(" "apps" { "730" "1" } } "1" { "path" ")" + b.string() +
                             R"(" "apps" { "730" "1" } } })");
  game(a, "730", "cs", /*make_folder=*/false);
  auto in_b = game(b, "730", "cs");
  EXPECT_EQ(lookup("730"), in_b);
  fs::create_directories(a / "steamapps/common/cs");
  EXPECT_EQ(lookup("730"), a / "steamapps/common/cs");  // both list it: the earlier wins
}

TEST_F(SteamTree, SymlinkedRootIsRecognisedInTheList) {
  fs::create_directories(native() / "steamapps");
  fs::create_directories(home() / ".steam");
  fs::create_symlink(native(), home() / ".steam/steam");
  // The list names the real folder with a trailing slash; the root is not added again.
  library_list(native(),
               R"("libraryfolders" { "0" { "path" ")" + native().string() + R"(/" "apps" { } } })");
  game(native(), "730", "cs");
  auto found = lookup("730");
  ASSERT_TRUE(found);
  EXPECT_EQ(fs::canonical(*found), fs::canonical(native() / "steamapps/common/cs"));
}

TEST_F(SteamTree, ManifestWhoseFirstAppStateIsAStringIsSkipped) {
  write_text(native() / "steamapps" / "appmanifest_730.acf",
             R"("appstate" "x" "appstate" { "installdir" "cs" })");
  fs::create_directories(native() / "steamapps/common/cs");
  EXPECT_EQ(lookup("730"), std::nullopt);
}

}  // namespace
}  // namespace corvel::integrations::steam
