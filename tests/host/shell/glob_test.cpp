/*
 * Checks the wildcard matcher and the validator for its patterns. One table gives each pattern and
 * text two expected answers, one per syntax, so a row shows at once where the two agree and where
 * they part. A second test covers patterns whose bracket never closes.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/glob.hpp"

namespace shell {
namespace {

TEST(Glob, LabelsAndScopesReadTheSamePatternTheirOwnWay) {
  // The flags are the expected results under the syntax of the same name. For "w[0-9]" and "w7"
  // the label reading takes 7 as a digit of the class and matches, while the star reading wants
  // the brackets literally and does not. The whole text has to match: "main" refuses "mainx".
  struct G {
    const char* pattern;
    const char* text;
    bool label;
    bool star;
  } cases[] = {
      {"main", "main", true, true},
      {"main", "mainx", false, false},
      {"main", "mai", false, false},
      {"*", "", true, true},
      {"*", "anything", true, true},
      {"chat-*", "chat-overlay", true, true},
      {"chat-*", "chat", false, false},
      {"*overlay", "chat-overlay", true, true},
      {"*o*y", "overlay", true, true},
      {"a*b*c", "a-b-b-c", true, true},
      {"a*b*c", "a-b-b-", false, false},
      {"", "", true, true},
      {"", "x", false, false},
      {"/data/*", "/data/a/b", true, true},
      // `?` and classes are the labels' alone; in a scope they are the characters themselves.
      {"m?in", "main", true, false},
      {"m?in", "min", false, false},
      {"m?in", "m?in", true, true},
      {"w[0-9]", "w7", true, false},
      {"w[0-9]", "wx", false, false},
      {"w[0-9]", "w[0-9]", false, true},
      {"w[!0-9]", "wx", true, false},
      {"w[^0-9]", "w5", false, false},
      {"w[abc]x", "wbx", true, false},
      {"*[0-9]", "build-42", true, false},
      {"/a[1]/*", "/a[1]/f", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(glob_match(c.pattern, c.text, GlobSyntax::label), c.label);
    EXPECT_EQ(glob_match(c.pattern, c.text, GlobSyntax::star), c.star);
  }
}

TEST(Glob, AnUnclosedClassIsRefused) {
  EXPECT_TRUE(validate_glob("w[0-9]*").has_value());
  EXPECT_TRUE(validate_glob("main").has_value());
  EXPECT_FALSE(validate_glob("w[0-9").has_value());
  EXPECT_FALSE(validate_glob("[").has_value());
}

}  // namespace
}  // namespace shell
