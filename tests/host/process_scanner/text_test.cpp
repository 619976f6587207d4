#include <gtest/gtest.h>

#include <unicode/uloc.h>
#include <clocale>
#include <cstdlib>

#include "process_scanner/text.hpp"

namespace corvel::process_scanner {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubsequence) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      // A cut three-byte sequence is one subpart, one replacement.
      {"x\xE2\x82", "x\xEF\xBF\xBD"},
      // C0 can never start a sequence: each byte is replaced.
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Encoded surrogates are not UTF-8.
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(utf8_lossy(c.in), c.out);
  }
}

TEST(ToLower, FullMappingUnderTheRootLocaleWhateverTheProcessLocale) {
  // A Turkish default would map I to dotless i and drop the dot of U+0130.
  UErrorCode err = U_ZERO_ERROR;
  const std::string before = uloc_getDefault();
  uloc_setDefault("tr_TR", &err);
  setenv("LC_ALL", "tr_TR.UTF-8", 1);
  std::setlocale(LC_ALL, "tr_TR.UTF-8");  // may be missing; the ICU default is what matters

  EXPECT_EQ(to_lower("MINI.EXE"), "mini.exe");
  EXPECT_EQ(to_lower("IRON\xC4\xB0"),
            "iron"
            "i\xCC\x87");  // İ -> i + combining dot
  EXPECT_EQ(to_lower("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"),
            "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");  // final sigma
  EXPECT_EQ(to_lower("\xE2\x84\xAA"), "k");       // Kelvin sign

  std::setlocale(LC_ALL, "C");
  unsetenv("LC_ALL");
  err = U_ZERO_ERROR;
  uloc_setDefault(before.c_str(), &err);
}

TEST(Normalize, LowerCasesAndTurnsBackslashesIntoSlashes) {
  EXPECT_EQ(normalize("C:\\Games\\Some Game\\Bin\\Game.EXE"), "c:/games/some game/bin/game.exe");
  EXPECT_EQ(normalize("/Home/U/\xC3\x84pfel"), "/home/u/\xC3\xA4pfel");
}

TEST(Fold, KeepsOnlyAsciiLettersAndDigitsAfterLowerCasing) {
  EXPECT_EQ(fold("Mega Quest: Part 2"), "megaquestpart2");
  EXPECT_EQ(fold("Don't Starve"), "dontstarve");
  EXPECT_EQ(fold("\xC3\x89toile \xE2\x84\xAA"), "toilek");  // É dropped, Kelvin sign folds to k
  EXPECT_EQ(fold("!!!"), "");
}

}  // namespace
}  // namespace corvel::process_scanner
