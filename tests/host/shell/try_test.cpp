#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/try.hpp"

namespace {

using Fallible = std::expected<std::unique_ptr<int>, std::string>;

Fallible make(int v) {
  if (v < 0) return std::unexpected("negative " + std::to_string(v));
  return std::make_unique<int>(v);
}

std::expected<void, std::string> check(int v) {
  if (v == 0) return std::unexpected(std::string("zero"));
  return {};
}

// Both forms in one function: the first error answers and nothing after it runs.
std::expected<int, std::string> sum(int a, int b, int* reached) {
  SHELL_TRY(x, make(a));  // a move-only value is moved out, not copied
  SHELL_TRY(check(b));
  ++*reached;
  SHELL_TRY(y, make(b));
  return *x + *y;
}

TEST(ShellTry, BindsValuesAndPassesTheFirstErrorOn) {
  struct Case {
    int a, b;
    const char* error;  // nullptr: the sum
    int reached;
  } cases[] = {
      {2, 3, nullptr, 1},
      {-1, 3, "negative -1", 0},
      {2, 0, "zero", 0},
      {2, -4, "negative -4", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
    int reached = 0;
    auto r = sum(c.a, c.b, &reached);
    EXPECT_EQ(reached, c.reached);
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, c.a + c.b);
    }
  }
}

}  // namespace
