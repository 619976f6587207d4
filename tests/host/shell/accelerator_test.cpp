/*
 * Checks parse_accelerator from both sides: shortcut texts that must give an exact keysym and
 * modifier mask, and texts that must give an error.
 */
#include <gtest/gtest.h>

#include "global-shortcut/accelerator.hpp"

namespace shell {
namespace {

// Modifiers add up as bits: Shift 1, Control 4, Alt 8, Super 64, so all four give 77. Names match
// in either case, and spaces around "+" are ignored.
TEST(Accelerator, ParsesTheKeysThePagesRegister) {
  struct C {
    const char* text;
    unsigned long keysym;
    unsigned mods;
  } cases[] = {
      {"Shift+Backquote", 0x60, 1},
      {"F1", 0xffbe, 0},
      {"F13", 0xffca, 0},
      {"F24", 0xffd5, 0},
      {"CommandOrControl+K", 'k', 4},
      {"ctrl+alt+Delete", 0xffff, 12},
      {"Super+KeyA", 'a', 64},
      {"Alt+Digit5", '5', 8},
      {"shift + space", 0x20, 1},
      {"Shift+Control+Alt+Super+Z", 'z', 77},
      {"Numpad3", 0xffb3, 0},
      {"ArrowUp", 0xff52, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto a = parse_accelerator(c.text);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->keysym, c.keysym);
    EXPECT_EQ(a->modifiers, c.mods);
  }
}

// A shortcut needs exactly one known key, placed last, with no empty part between the plus signs.
TEST(Accelerator, RefusesMalformedShortcuts) {
  for (const char* text : {"", "Shift", "Shift+", "+", "F0", "F25", "F1x", "A+B", "Hyper+A",
                           "Shift++A", "NoSuchKey"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_accelerator(text));
  }
}

}  // namespace
}  // namespace shell
